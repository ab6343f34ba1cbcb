z <- dyn.load("../../fixtures/libfixffi.so")
.C("fixfun", x = c(1, 2, 3))$x
.C("fixfun", x = c(1, 2, 3), y = 2)
h <- 0.5
r <- .C("fix128", h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h)
.Fortran("fixftn", n = 2:2, x = c(0.5, 1, 1.5))$n
.Fortran("fixftn", n = 1:1)
