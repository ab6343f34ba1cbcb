# cat writes to a connection object given as file, opening it for the
# call when needed, instead of writing to standard output.
f <- "cat_out.txt"
con <- file(f, "w")
writeLines("first", con)
cat("second", 1:2, "\n", file = con)
close(con)
readLines(f)
con <- file(f)
cat("fresh\n", file = con)
readLines(f)
cat("more\n", file = file(f), append = T)
readLines(f)
cat("x\n", file = textConnection("abc"))
