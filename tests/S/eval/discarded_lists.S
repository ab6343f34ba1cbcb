# A list that a call returns and a loop or a brace throws away goes at once
# with its components; components that another object still holds stay.
x <- c(1, 2, 3)
g <- function(v) list(a = v, b = v + 1, c = list(v, "s"))
for (i in 1:3) g(x)
x
L <- list(p = x, q = list(r = 1:3))
h <- function() list(L, L$q, L$p)
for (i in 1:4) h()
L
k <- function(v) { r <- list(v, v * 2); r }
keep <- k(x)
for (i in 1:2) { k(x); keep }
keep
m <- function() { w <- list(1, 2); for (i in 1:3) list(w, w[[1]]); w }
m()
n2 <- function(v) list(v)
for (i in 1:3) { y <- n2(x); n2(y) }
y
x[2] <- 20
x
L$p
keep[[1]]
y[[1]]
keep[[2]][3] <- -1
keep
# a list held by a name, or a component of one, thrown away by the loop
L <- list(a = 1:3, b = list(c = "x", d = 2.5))
for (i in 1:3) L
for (i in 1:3) { L$b; L[["b"]] }
for (el in L) el
M <- list(L, L)
for (i in 1:3) M[[1]]
w <- 0; while (w < 3) { w <- w + 1; L }
f <- function(z) { for (i in 1:3) z; for (i in 1:2) z$b; z }
identical(f(L), L)
h <- function(z) { z; z$b; list(z, 1); z }
identical(h(L), L)
identical(M[[2]], L)
L
