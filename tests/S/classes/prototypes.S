new("numeric")
new("list")
new("NoClass")
setClass("A2", representation(a = "numeric", b = "list"), prototype = list(a = 3))
new("A2")@a
new("A2")@b
new("A2", a = 7)@a
setClass("A3", representation(a = "numeric"), prototype = list(z = 1))
setClass("N", contains = "numeric")
n <- new("N")
class(n)
length(n)
is(n, "numeric")
extends("N", "numeric")
assign("COld#k", c("k", "m"), where = 0, meta = 1)
x <- 1
class(x) <- "k"
is(x, "m")
oldClass(x)
