setClass("V", representation("VIRTUAL"))
setClass("C", representation(n = "numeric"), contains = "V")
is(new("C"), "V")
isVirtualClass("V")
isVirtualClass("C")
extends("C", "V")
new("V")
setClass("P", representation(x = "numeric", y = "numeric"), validity = function(object) if(length(object@x) != length(object@y)) "x and y lengths differ" else TRUE)
p <- new("P", x = 1:2, y = c(3, 4))
p@x
new("P", x = 1, y = c(1, 2))
validObject(p, test = T)
p@y <- 5
validObject(p, test = T)
validObject(p)
setClass("Q", representation(v = "numeric"), validity = function(object) all(object@v > 0))
q <- new("Q", v = 2)
q@v
new("Q", v = -1)
setClass("R", representation(q = "Q", label = "character"))
r <- new("R", q = q, label = "one")
r@q@v
validObject(r, test = T)
r@q@v <- -3
validObject(r, test = T)
setClass("P2", representation(x = "numeric", y = "numeric"))
p2 <- new("P2", x = 1, y = 2)
length(p2) <- 3
validObject(p2, test = T)
q <- .Call("set_dot_data", new("P2"), 1, "a")
validObject(q, test = T)
validObject(new("P2", x = 5), test = T)
