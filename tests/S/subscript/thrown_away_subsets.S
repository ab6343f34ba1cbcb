v <- c(a = 1, b = 2, c = 3)
for (i in 1:100) v["b"]
for (i in 1:100) w <- v[c("c", "a")]
w
v
for (i in 1:50) structure(v, foo = i)
for (i in 1:50) attributes(v)
for (i in 1:50) { u <- v; u[2] <- 20; u }
v
u
f <- function(x) { for (i in 1:20) x[2:3]; x }
f(v)
m <- matrix(1:6, 2); for (i in 1:30) m[2, ]; m
l <- list(p = v, q = 1:2); for (i in 1:30) l["p"]; l$p
