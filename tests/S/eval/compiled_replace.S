# x[i] <- v in loops over plain vectors: the loop's values, other names
# sharing the old data left as they were, reads seeing the writes.
x <- c(1, 2, 3, 4)
y <- x
for (i in 1:4) x[i] <- x[i] * 10
x
y
z <- 1:5
for (i in 2:5) z[i] <- z[i - 1] + z[i]
z
storage.mode(z)
v <- numeric(10)
v[1] <- 1; v[2] <- 1
for (i in 3:10) v[i] <- v[i - 1] + v[i - 2]
v
d <- c(0.5, 0.5, 0.5)
for (i in 1:2) d[i] <- i
d
storage.mode(d)
b <- c(TRUE, TRUE, TRUE)
for (i in 1:3) b[i] <- i %% 2L == 1L
b
k <- 0L
w <- c(5L, 6L, 7L)
while (k < 3L) { k <- k + 1L; if (k == 2L) next; w[k] <- -w[k] }
w
f <- function(n) { a <- integer(n); s <- a; for (i in 1:n) a[i] <- i * i; list(a, s) }
f(4)
# the cases the compiled loop leaves to the ordinary one
g <- 1:3
for (i in 1:5) g[i] <- i * 2L
g
m <- 1:3
for (i in 1:3) m[i] <- i / 2
m
storage.mode(m)
h <- c(1, 2, 3)
for (i in 1:3) h[i] <- NA
h
p <- c(1, 2, 3)
for (i in 1:2) p[i + 0.5] <- 9
p
q <- c(1, 2, 3)
gq <- function() { for (i in 1:2) q[i] <- 0; q }
gq()
q
n <- c(1, 2, 3)
ix <- as.integer(NA)
for (i in 1:2) n[ix] <- i + 0.5
n
# the object of an earlier task replaced at the top level reaches the database
xe <- 1:3
for (i in 1:3) xe[i] <- i * 10L
get("xe", where = 1)
