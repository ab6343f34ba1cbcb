# Quick calls of .C, as.integer, as.double, [[ and length while what those
# names stand for changes between calls: a library opened and closed (the
# routines' entry points found again), a function of the same name assigned
# and removed, a wrapper redefined with other defaults, and a local of the
# same name.
g <- function(v) { n <- length(v); .C("dscal_", as.integer(n), as.double(2), as.double(v), as.integer(1))[[3]] }
x <- c(1, 2, 3)
for (i in 1:3) print(g(x))
z <- dyn.load("../../fixtures/libfixffi.so")
for (i in 1:2) print(g(x))
.C("fixfun", x = c(0.5, 1, 1.5))[[1]]
z <- dyn.unload("../../fixtures/libfixffi.so")
for (i in 1:2) print(g(x))
as.double <- function(x) x * 0 + 100.5
for (i in 1:2) print(g(x))
rm(as.double)
print(g(x))
{ assign("length", function(x) 2, where = 1); r <- g(x); remove("length", where = 1); r }
print(g(x))
h <- function(v) { as.integer <- function(x) 1:1; .C("dscal_", as.integer(length(v)), as.double(2), as.double(v), as.integer(1))[[3]] }
h(x)
print(g(x))
# A wrapper of the interface whose constant defaults change.
cc <- function(NAME, ..., NAOK = F) .Internal(.C(NAME, ..., NAOK, F, NULL, NULL), "S_interface", T, 2)
k <- function(v) cc("dscal_", as.integer(2), as.double(3), as.double(v), as.integer(1))[[3]]
k(c(1, 2))
k(c(1, NA))
cc <- function(NAME, ..., NAOK = T) .Internal(.C(NAME, ..., NAOK, F, NULL, NULL), "S_interface", T, 2)
for (i in 1:2) print(k(c(1, NA)))
cc <- function(NAME, ..., NAOK = F) .Internal(.C(NAME, ..., NAOK, F, NULL, NULL), "S_interface", T, 2)
k(c(1, NA))
# A one-formal wrapper redefined with another index: as.double, then
# as.integer (a routine told to scale no element hands its argument back).
w <- function(x) .Internal(as.double(x), "As_vector", T, 4)
m <- function(v) .C("dscal_", as.integer(0), as.double(2), w(v), as.integer(1))[[3]]
for (i in 1:2) print(m(c(1.5, 2.5)))
w <- function(x) .Internal(as.integer(x), "As_vector", T, 2)
for (i in 1:2) print(m(c(1.5, 2.5)))
for (i in 1:2) print(w(c(1.5, 2.5)))
# Wrappers of the operator and extraction routines redefined between calls
# with another operation or other formals.
op <- function(e1, e2) .Internal(e1 - e2, "S_do_op", T, 6)
for (i in 1:2) print(c(op(7, 2), op(5)))
op <- function(e1, e2) .Internal(e1 * e2, "S_do_op", T, 4)
for (i in 1:2) print(op(7, 2))
ex <- function(x, i) .Internal(x[[i]], "S_extract", T, 3)
for (i in 1:2) print(ex(list(1, 2, 3), 2))
ex <- function(x) .Internal(length(x), "S_extract", T, 6)
for (i in 1:2) print(ex(1:5))
