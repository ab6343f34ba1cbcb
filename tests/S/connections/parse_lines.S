p <- parseLines(c("f(a,"))
p[[4]]
p <- parseLines("b)", previous = "f(a,")
p[[4]]
deparse(p[[1]][[1]])
p[[2]]
parseLines("'abc")[[4]]
parseLines(")")[[4]]
tc <- textConnection(c("x <- 1", "y"))
t <- parseLines(tc, test = T)
class(t)
t[[5]]
t[[6]]
close(tc)
