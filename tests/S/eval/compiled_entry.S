# A pure function called from ordinary code with argument expressions:
# the expressions are evaluated from the caller's values at each call.
f <- function(x) x * 2
s <- 0; k <- 0
for (i in 1:10) { k <- k + 1; s <- s + f(i + 1) + f(k * 10); y <- "a" }
s
g <- function(a, b) a - b
h <- function(n) { t <- 0; y <- "a"; for (i in 1:n) { t <- t + g(i * 2, i %/% 2L); y <- "b" }; t }
h(10)
# an argument the callee never uses is never evaluated: no overflow warning
lazy <- function(x) if (FALSE) x else 0
m <- 4611686018427387903L * 2L - 1L + 4611686018427387903L * 0L
ok <- function() { y <- "a"; lazy(m + m) }
ok()
# one that is used overflows as the ordinary call makes it
used <- function(x) x
bad <- function() { y <- "a"; used(m + m) }
bad()
# a local operator of the caller is the one its argument uses
loc <- function() { "+" <- function(e1, e2) 100; y <- "a"; f(1 + 1) }
loc()
# a promise of the caller is not evaluated early
pr <- function(n) { y <- "a"; f(n + 1) }
pr(3)
# the same place in a body redefined with other expressions
for (e in 1:3) {
  q <- if (e == 1) function(i) { y <- "a"; f(i + 1) } else if (e == 2) function(i) { y <- "a"; f(i - 1) } else function(i) { y <- "a"; f(i * i) }
  print(c(q(5), q(6)))
}
# tagged actuals: whole formal names go to their formals, the rest in order;
# a partial tag is left to the ordinary matching
k <- function(a, b) a - b
k(b = 1, 5); k(5, b = 1); k(b = 10, a = 3)
kk <- function(alpha, beta) alpha - beta
kk(be = 1, 5)
s <- 0; for (i in 1:10) s <- s + k(b = i, 20); s
t <- 0; for (i in 1:10) t <- t + k(b = i, a = 2L); t
