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
a <- file("a.txt", "w")
b <- file("b.txt", "w")
sink(a)
sink(b)
n2 <- .C("S_c_sink_num", n = integer(1))$n
11
sink()
22
n1 <- .C("S_c_sink_num", n = integer(1))$n
sink()
c(n2, n1, .C("S_c_sink_num", n = integer(1))$n)
close(a)
close(b)
readLines("a.txt")
readLines("b.txt")
