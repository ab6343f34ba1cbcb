# Calls of pure closures (a body of operators, if/else and calls of other
# pure closures) give the values and modes of the ordinary evaluation.
fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)
fib(20)
n20 <- 2.5 * 8
fib(n20)
storage.mode(fib(20))
storage.mode(fib(n20))
fib(2.5)
f <- function(x) x
f(3L)
identical(f(2.5), 2.5)
f(TRUE)
f(c(1, 2))
f("a")
q <- function(a, b) (a %/% b) * 10L + a %% b
q(17L, 5L)
q(-17, 5)
q(17.5, -5)
mix <- function(a, b) if (a >= b) a / b else -(a - b)
mix(7L, 2L)
mix(2L, 7L)
mix(1, 0)
nt <- function(x) !(x > 1)
nt(0.5)
nt(3L)
# Cases the operators treat specially go the ordinary way.
big <- function(n) n * 4611686018427387904L
big(1L)
big(2L)
cond <- function(x) if (x) 1 else 2
cond(0L)
cond(NA)
v <- function(n, m) if (n < 1) (if (m) 1 else 0) else v(n - 1, m)
v(3, TRUE)
v(3, NA)
down <- function(n) if (n > 0) down(n - 1) + 1 else 0
down(40)
down(1000)
down(30)
idiv <- function(a, b) a %/% b
idiv(NA, 2L)
# && and || settle on the first operand when they can.
both <- function(a, b) a > 0 && b > 0
either <- function(a, b) a > 0 || b > 0
c(both(1, 2), both(-1, 2), both(1, -2), either(-1, 2), either(-1, -2), either(1, NA))
both(1, NA)
both(-1, NA)
nz <- function(a, b) a && b
nz(2L, 0.5)
nz(0L, 1)
nz(1, 0)
r <- function(n) if (n <= 1 || n == 5) 1 else r(n - 1) + 1
r(10)
r(4)
deep <- function(n) if (n > 0 && TRUE) deep(n - 1) + 1 else 0
deep(30)
deep(100)
# Calls among the arguments of calls, in a compiled loop.
h2 <- function(a, b) a * 10 + b
h2(1, h2(2, 3))
h2(h2(1, 2), h2(3, 4))
for (i in 1:2) z <- h2(h2(i, 2), h2(3, i))
z
