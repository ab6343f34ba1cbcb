# Whole-input reading splits what it reads a megabyte at a time, 64 bytes
# at a step: lines of every length around those steps (empty ones, lines
# longer than a megabyte, one longer than the pipe's first blocks), ended
# by newlines or by carriage return and newline, read back the same
# through a file and through a pipe, and the same as reading them a line
# at a time.
n <- c(0, 1, 62, 63, 64, 65, 127, 128, 0, 0, 200, 1048575, 1048576, 1048577, 3000000, 5)
long <- paste(rep("abcdefghij", 300000), collapse = "")
x <- substring(long, 1, n)
writeLines(x, "lf.txt")
writeLines(x, "crlf.txt", sep = "\r\n")
invisible(system("wc -c < lf.txt > size.txt; wc -c < crlf.txt >> size.txt"))
as.numeric(readLines("size.txt"))
same <- function(v) length(v) == length(n) && all(nchar(v) == n) && all(v == x)
c(same(readLines("lf.txt")), same(readLines(pipe("cat lf.txt"))), same(readLines("crlf.txt")),
	same(readLines(pipe("cat crlf.txt"))), same(readLines("crlf.txt", 100)))
# a carriage return in an unfinished last line goes too; a NUL ends its
# string (the rest of that line is dropped, with a warning that says so;
# the next line is whole)
invisible(system("printf 'a\\r\\n\\n\\nz\\r' > tail.txt; printf 'ab\\000cd\\r\\nef\\n' > nul.txt"))
readLines("tail.txt")
readLines(pipe("cat tail.txt"))
readLines("nul.txt")
readLines(pipe("cat nul.txt"))
# carriage returns inside lines, at every offset from the 64-byte steps
i <- 1:3000
a <- substring(long, 1, i %% 97)
b <- substring(long, 1, (7 * i) %% 131)
writeLines(paste(a, b, sep = "\r"), "mid.txt", sep = "\r\n")
z <- paste(a, b, sep = "")
c(all(readLines("mid.txt") == z), all(readLines(pipe("cat mid.txt")) == z), all(readLines("mid.txt", 5000) == z))
invisible(system("wc -c < mid.txt > size.txt"))
readLines("size.txt")
# Many lines through a pipe: more line starts than the first store for them
# holds (it grows several times), more text than the first blocks (later
# blocks take the line carried over from the one before), carriage returns
# inside some lines and an unfinished last line; the same through the file
i <- 1:700000
z <- paste("n", i, substring("abcdefghijklmnopqrstuvw", 1, i %% 23), sep = "")
y <- z
k <- i %% 1000 == 0
y[k] <- paste(substring(z[k], 1, 2), "\r", substring(z[k], 3), sep = "")
writeLines(y, "many.txt")
invisible(system("printf 'last\\r' >> many.txt; wc -c < many.txt > size.txt"))
readLines("size.txt")
v <- readLines(pipe("cat many.txt"))
w <- readLines("many.txt")
c(length(v), length(w))
c(all(v[1:700000] == z), all(w[1:700000] == z))
v[c(1000, 700000, 700001)]
w[c(1000, 700000, 700001)]
# lines longer than the room a new block keeps for the line carried over
u <- c(paste(rep("0123456789", 15000), collapse = ""), "short")
x <- rep(u, 150)
writeLines(x, "long.txt")
v <- readLines(pipe("cat long.txt"))
length(v)
c(all(v == x), all(nchar(v) == rep(c(150000, 5), 150)))
