# Loops in functions read names the function has no local of as the
# ordinary look-up finds them: frame 1 and the databases, read at entry.
x <- c(2, 4, 8)
sc <- 3
f <- function(n) { s <- 0; for (i in 1:n) s <- s + x[i] * sc; s }
f(3)
sc <- 4
f(3)
# a local or an argument of the same name is the one read
g <- function(n) { sc <- 10; s <- 0; for (i in 1:n) s <- s + x[i] * sc; s }
g(3)
h <- function(n, sc) { s <- 0; for (i in 1:n) s <- s + sc; s }
h(3, 5)
# a local made between two loops changes what the second one reads
k <- function(n) { s <- 0; for (i in 1:n) s <- s + x[i]; x <- c(100, 100, 100); for (i in 1:n) s <- s + x[i]; s }
k(3)
x
# values the compiled loop leaves to the ordinary one
nag <- NA
f2 <- function() { s <- 0; for (i in 1:3) s <- s + nag; s }
f2()
rm(sc)
f(3)
# an argument not yet forced is the frame's own, for names read and called
gk <- 1000
fa <- function(gk) { s <- 0; for (i in 1:3) s <- s + gk; s }
fa({ cat("forced\n"); 2L })
fa(5)
gf <- function(n) n * 100
ha <- function(gf) { s <- 0; for (i in 1:3) s <- s + gf(i); s }
ha({ function(n) n })
ha(function(n) n)
