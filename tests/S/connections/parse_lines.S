p <- parseLines(c("f(a,"))
class(p)
p@expr
p <- parseLines("b)", previous = "f(a,")
deparse(p@expr[[1]])
p@text
parseLines("'abc", test = T)@results
parseLines(")")@message
tc <- textConnection(c("x <- 1", "y"))
t <- parseLines(tc, test = T)
class(t)
is(t, "parse")
t@chars.parsed
t@results
close(tc)
t2 <- parseLines("2)", previous = parseLines("f(1,", test = T), test = T)
t2@results
deparse(t2@expr[[1]])
slotNames("parse")
p <- parseLines("x <- \"abc")
p@text
q <- parseLines("def\"", previous = p)
eval(q@expr[[1]])
parseLines(c("y <- \"a", "b", "c"))@text
