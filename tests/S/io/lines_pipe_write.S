# Several megabytes of lines written through a pipe opened by writeLines:
# every byte arrives, lines crossing the writes' chunk boundaries included.
x <- paste("row", 1:300000)
writeLines(x, pipe("cat > piped_big.txt"))
invisible(system("wc -c < piped_big.txt > size.txt"))
readLines("size.txt")
y <- readLines("piped_big.txt")
length(y)
all(y == x)
y[c(1, 300000)]
