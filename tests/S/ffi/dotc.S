z <- dyn.load("../../fixtures/libfixffi.so")
is.loaded("fixfun")
is.loaded("fixftn")
is.loaded("fixftn_")
is.loaded("nosuchroutine")
.C("fixfun", x = c(0.5, 1, 1.5))[[1]]
x <- c(0.5, 1, 1.5)
y <- x
r <- .C("fixfun", x = x)
names(r)
r[["x"]]
y
.C("fixsum", c(0.5, 1, 1.5), 3:3, total = 0.5)[[3]]
.C("fixcall", list(function(v) v * 10), x = c(0.5, 1.5), 2:2)[[2]]
n <- 3000000000:3000000000
f <- .Fortran("fixftn", n = n, x = c(0.5, 1, 1.5))
f[["n"]]
f[["x"]] - 3000000000
.Fortran("fixchr", "hello", n = 0:0)[[2]]
h <- 0.5
r <- .C("fix128", h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h)
r[[1]]
h
symbol.C("fixfun")
symbol.For("fixftn")
z <- dyn.unload("../../fixtures/libfixffi.so")
is.loaded("fixfun")
