con <- file("sunk.txt", "w")
sink(con)
1:3
x <- 5
x
sink()
isOpen(con)
close(con)
readLines("sunk.txt")
sink(file("own.txt"))
7
sink()
readLines("own.txt")
isOpen("own.txt")
