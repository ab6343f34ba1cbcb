# Generics called from loops and functions that run compiled: the method is
# chosen at each call from the argument's class as UseMethod chooses it,
# and what the compiled run cannot do is left to the ordinary call.
area <- function(s) UseMethod("area")
area.sq <- function(s) 1
area.shape <- function(s) 2
area.default <- function(s) 3
x <- structure(1, class = "sq")
y <- structure(1, class = c("tri", "shape"))
s <- 0
for (i in 1:4) s <- s + area(if (i %% 2 == 0) x else y)
s
s <- 0
for (i in 1:3) s <- s + area(i)
s
tot <- function(o, n) { t <- 0; for (i in 1:n) t <- t + area(o); t }
tot(x, 5)
tot(y, 5)
tot(2, 5)
# a compiled function calling the generic
twice <- function(o) area(o) * 2
twice(x)
twice(y)
# redefined between calls and within one top-level expression
area.sq <- function(s) 5
tot(x, 2)
{
	r1 <- tot(x, 2)
	area.sq <- function(s) 7
	r2 <- tot(x, 2)
	c(r1, r2)
}
area.tri <- function(s) 4
tot(y, 2)
rm(area.tri)
tot(y, 2)
# the generic's frame sees none of the caller's locals
h <- function(o) { area.sq <- function(s) 99; t <- 0; for (i in 1:2) t <- t + area(o); t }
h(x)
h2 <- function(o) { area.sq <- function(s) 99; area(o) }
h2(x)
# methods that do not compile: the ordinary call, with its frame
area.tri <- function(s) length(.Class)
s <- 0
for (i in 1:3) s <- s + area(y)
s
area.tri <- function(s) { cat("tri\n"); 4 }
s <- 0
for (i in 1:2) s <- s + area(y)
s
# a method giving back its argument, its value unused and used
area.sq <- function(s) s
for (i in 1:3) area(x)
for (i in 1:3) r <- area(x)
r
# a generic of two formals, a method with other names
dist <- function(a, b) UseMethod("dist")
dist.sq <- function(p, q) q * 10
s <- 0
for (i in 1:3) s <- s + dist(x, i)
s
# the generic redefined within a top-level expression
{
	s1 <- tot(x, 1)
	area <- function(s) 8
	s2 <- tot(x, 1)
	c(s1, s2)
}
area <- function(s) UseMethod("area")
# recursion through a generic around the nesting limit: the compiled run
# gives up wherever the ordinary evaluation would fail
down <- function(n) UseMethod("down")
down.default <- function(n) if (n < 1) 0 else down(n - 1) + 1
options(expressions = 200)
for (n in 44:48) print(down(n))
down(49)
down(50)
down(51)
f <- function(k) { s <- 0; for (i in 1:2) s <- s + down(k); s }
f(46)
f(47)
f(48)
f(49)
