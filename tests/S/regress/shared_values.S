f <- function(a) .Internal(split(a, a, 2), "S_split_atomic", T, 0)
f(c(1, 2, 1))
g2 <- function() { l <- f(c(2, 2, 1)); l[[1]] + l[[2]][1] }
g2()
l <- function() list(a = 1:3, b = list(c = "x", d = 2))
m <- l()
m$b$d
m$b$c
l()$b$d
a <- list(p = 1, q = list(v = 2))
b <- a
b[[1]] <- 5
b$q$v <- 100
a$p
a$q$v
b$p
b$q$v
c1 <- c(1, 2, 3)
d1 <- c1
d1[2] <- 9
c1
d1
d1[3] <- 4; e1 <- d1; e1[1] <- 0
d1
e1
k <- function() { x <- 5; x[2] <- 2; x }
k()
k()
k
mk <- function(n) { r <- list(); for (i in 1:n) r[[i]] <- list(v = i, w = c(i, i)); r }
z <- mk(4)
z[[3]]$w
length(z)
nest <- function(d) if (d == 0) list(d = d) else list(d = d, sub = nest(d - 1))
n3 <- nest(3)
n3$sub$sub$sub$d
n3$sub$d
p <- 1:2; q <- 3:4
dimnames(rbind(p, q))[[1]]
dimnames(rbind(x = p, q))[[1]]
h <- function() { s <- 1:2; t <- 3:4; rbind(s, t, deparse.level = 1) }
dimnames(h())[[1]]
dimnames(cbind(p, q + 1, deparse.level = 2))[[2]]
f <- c(1, 2, 3, 4); dim(f) <- c(2, 2); l <- f; l[3] <- 0; f[3]
l[3]
z <- dyn.load("../../fixtures/libfixffi.so")
.C("fixfun", x = c(1, 2, 3))["x"]
g3 <- function() .C("fixfun", x = c(1, 2, 3))["x"]
g3()
2^-1030 > 0
(-2)^-1031 < 0
2^-1080
