# Reading every line left on a connection in one pass, and writing many
# lines in chunks: carriage returns anywhere in a line go, a last line
# without its newline is kept, an empty file gives no lines, a connection
# read part of the way gives the rest, and what writeLines writes reads
# back the same through a file and through a pipe.
invisible(system("printf 'a\\r\\nb\\n\\nc' > ragged.txt"))
readLines("ragged.txt")
invisible(system("printf 'x\\ry\\n\\r\\n' > cr.txt"))
readLines("cr.txt")
invisible(system(": > empty.txt"))
readLines("empty.txt")
length(readLines("empty.txt"))
con <- file("ragged.txt", "r")
readLines(con, 1)
readLines(con)
seek(con)
readLines(con)
close(con)
readLines(pipe("printf 'p\\n\\nq'"))
x <- paste("line", 1:50000, "of the file")
writeLines(x, "many.txt")
y <- readLines("many.txt")
length(y)
all(y == x)
y[c(1, 50000)]
w <- pipe("cat > piped.txt", "w")
writeLines(x, w, sep = "|\n")
close(w)
y <- readLines(pipe("cat piped.txt"))
length(y)
all(y == paste(x, "|", sep = ""))
invisible(system("wc -c < many.txt > size.txt"))
readLines("size.txt")
y <- readLines(pipe("head -c 200000 /dev/zero | tr '\\000' z; echo; echo end; printf tail"))
length(y)
nchar(y)
y[2:3]
substring(y[1], 199998, 200001)
