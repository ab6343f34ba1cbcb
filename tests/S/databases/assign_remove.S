assign("a", 10, where = 1)
a
objects()
assign("T", 1, where = 1)
assign("n", 1, where = 99)
v <- 1
rm(v)
exists("v")
w <- 2; rm(w); exists("w")
remove("a", where = 1)
exists("a")
rm(no.such.object)
objects()
b <- 1
c1 <- 2
d1 <- 3
objects()
rm("b", d1, list = "c1")
objects()
search()
detach(1)
detach(9)
detach("tovan")
detach("no.such.database")
g <- function() { loc <- 1; rm(loc, frame = 2); loc }
g()
