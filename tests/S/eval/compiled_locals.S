# Closures whose bodies assign scalars to locals run compiled; every value,
# message and frame is the one of the ordinary evaluation.
g <- function(x) { y <- x; y }
g(3L)
storage.mode(g(3L))
g(2.5)
g(TRUE)
s <- 0
for (i in 1:1000) s <- s + g(i)
s
# a local of the same name as a global: the global is untouched
y <- "global"
h <- function(n) { y <- 2 * n; a <- y + 1; y * a }
h(3)
h(2L)
y
# the same name assigned twice, read in between and after
k <- function(x) { a <- x + 1; a <- a * a; b <- a - x; b }
k(2)
k(-1L)
# assigned in a branch only: a read after the if is the global's
z <- 100
m <- function(x) { if (x > 0) { z <- x; z } else 0; z }
m(5)
m(-5)
# assigned in both branches, read inside each
m2 <- function(x) if (x > 0) { t <- x * 10; t + 1 } else { t <- -x; t - 1 }
m2(2)
m2(-2)
# a read before the first assignment finds the global
w <- 7
r1 <- function(x) { v <- w + x; w <- v; w }
r1(1)
w
# a local read by a function called with it, and one that looks in the
# caller's frame for it
inner <- function(q) q * 2
outer <- function(x) { t <- x + 1; inner(t) + t }
outer(4)
peek <- function() get("t", frame = 2)
outer2 <- function(x) { t <- x + 1; peek() }
outer2(4)
outer3 <- function(x) { t <- x + 1; u <- t * 2; exists("u", frame = 2) }
outer3(9)
# a value that is not a scalar, or a missing value: the ordinary evaluation
nv <- function(x) { y <- x; y }
nv(c(1, 2, 3))
nv(NA)
nv("a")
nv2 <- function(x) { y <- x * 2; z <- y[2]; z }
nv2(c(1, 2))
big <- function(x) { y <- x * 2L; y }
big(5000000000000000000L)
# recursion: each call's locals are its own
fact <- function(n) { m <- n - 1; if (n <= 1) 1 else { p <- fact(m); n * p } }
fact(10)
fib <- function(n) { a <- n - 1; b <- n - 2; if (n < 2) n else fib(a) + fib(b) }
fib(15)
# arguments are forced in the callee: an assignment in one is not made
# unless it is used
lazy <- function(a, b) a
u <- 1
asg <- function(x) { v <- lazy(x, { u <- 5; u }); u + v }
asg(1)
# on.exit, missing() and errors keep their ordinary behaviour
ex <- function(x) { y <- x + 1; on.exit(cat("exit", y, "\n")); y }
ex(1)
mi <- function(x) { y <- 1; missing(x) }
mi()
er <- function(x) { y <- x + 1; stop(paste("bad y:", y)) }
er(1)
# an assignment as the value of the body is invisible
iv <- function(x) { a <- x; b <- a }
iv(3)
(iv(3))
# a local named as a function the body calls
cl <- function(x) { inner <- x; inner(inner) }
cl(4)
# the profiler's call tree: the frames the ordinary calls open
pl1 <- function(z) { t <- z + 1; t * 2 }
pl2 <- function(x) { u <- pl1(x); if (u > 3 || u < 0) pl1(u) else u }
f <- "profile.out"
profile.start(f)
w <- pl2(2)
profile.stop()
w
p <- readLines(f)
p[-grep("allocated", p)]
