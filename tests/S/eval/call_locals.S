# The locals and arguments of closure calls: values that die with the
# call's frame, values that outlive it, and arguments whose first use is in
# an operator or a one-line routine of the library.
# Locals of every plain mode that die with the frame, over many calls; the
# value handed back is made from them.
f <- function(x) { n <- length(x); a <- 2 * n; b <- a > 3; s <- as.single(a); k <- n + 1L; a + k }
r <- 0
for (i in 1:200) r <- r + f(c(1, 2, 3))
r
# a local handed back, one kept by a global, one in a list handed back
g <- function(x) { a <- x * 2; b <- a + 1; a }
g(5)
h <- function(x) { a <- x * 2; kept <<- a; b <- a - 1; b }
h(5)
kept
l <- function(x) { a <- x + 1; b <- a * 3; list(a, b) }
unlist(l(1))
# a local another local shares, then changed in place
m <- function() { a <- c(1, 2, 3); b <- a; b[2] <- 20; c(a, b) }
m()
# exit actions see the locals before they go
e <- function() { a <- 1:3; on.exit(cat("exit sees", a, "\n")); a <- a * 2L; sum(a) }
e()
# arguments used first in an operator or a library routine: the actual a
# local of the caller, an object of the session, an argument of the caller
# not used yet, a constant, a call
u <- function(x) length(x) + x[1]
w <- function() { v <- c(7, 8); u(v) }
w()
top <- c(4, 5, 6)
u(top)
pass <- function(y) u(y)
pass(c(9, 1))
u(3)
u(seq(2, 10, by = 2))
# the actual's value when the formal is first used, not when the call began
later <- function(a) { top <<- 1; length(a) }
later(top)
top <- c(4, 5, 6)
# a formal changed in the callee leaves the caller's object alone
ch <- function(x) { n <- length(x); x[1] <- 100; c(n, x) }
ch(top)
top
# a default, and "..." members
d <- function(x, k = 2) length(x) * k
d(top)
d(top, 5)
dots <- function(...) length(..1) + ..2
dots(top, 10)
# more locals than the frame's first slots, reassigned in a loop
many <- function(x) {
  a <- x; b <- a + 1; c1 <- b + 1; d1 <- c1 + 1; e1 <- d1 + 1; f1 <- e1 + 1
  for (j in 1:3) { a <- a + j; f1 <- f1 + a }
  c(a, f1)
}
many(1)
# a local whose value carries a name of its own, and one assigned the value
# of another name
nm <- function() { a <- c(p = 1); b <- a; names(b) <- "q"; c(a, b) }
nm()
# recursion, each level with its own locals
fact <- function(k) { if (k <= 1) return(1); prev <- fact(k - 1); res <- k * prev; res }
fact(10)
# the first use of a formal counts as an evaluation after invisible()
vis <- function(x) invisible(0) + x
zero <- 0
vis(zero)
calls.vis <- function() { w <- 0; vis(w) }
calls.vis()
