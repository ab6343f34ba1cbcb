# Lists of a call's own numbers handed back to the caller and kept
f <- function(x) { n <- length(x); a <- 2 * n; y <- x * a; list(n = n, a = a, y = y) }
x <- c(1, 2, 3)
for (i in 1:3) r <- f(x)
r
r$y[2] <- 0
r
f(x)$y
g <- function(v) { p <- v + 1; q <- p * 2; out <- list(p, q); out$z <- 1L; out }
s <- g(c(4, 5))
s
s[[1]][1] <- -1
s
h <- function(v) { w <- v * 1; list(w, w) }
t2 <- h(c(7, 8))
t2[[1]][1] <- 0
t2
k <- function() { i1 <- 1:3; l1 <- c(TRUE, NA); list(i = i1, l = l1, d = 2.5) }
u <- list()
for (j in 1:3) u[[j]] <- k()
u[[3]]$i[2] <- 20L
u[[2]]
u[[3]]$i
m <- function(v) { z <- f(v); z$n <- z$n + 1L; z }
m(c(2, 4))
nest <- function() { inner <- function(b) { c1 <- b * 3; list(c1 = c1) }; r1 <- inner(2); r2 <- inner(3); list(r1$c1, r2$c1) }
nest()
