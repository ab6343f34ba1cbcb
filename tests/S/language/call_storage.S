f <- function(x) x
y <- 5
z <- f(y)
z[1] <- 9
y
z
g <- function(n) { v <- n * 2; v }
g(3)
for (i in 1:3) print(g(i))
cnt <- 0
lazy <- function(a) { a; a; a }
lazy({cnt <- cnt + 1; cnt})
cnt
m <- function(a, b) missing(b)
m(1)
m(1, 2)
ex <- function() { on.exit(cat("bye\n")); 7 }
ex()
fact <- function(n) if (n <= 1) 1 else n * Recall(n - 1)
fact(10)
bad <- function(x) { if (x > 2) stop("too big"); x }
bad(5)
bad(1)
w <- function() { u <- c(1, 2, 3); u }
w()
k <- function(x) { x[2] <- 100; x }
q <- c(1, 2, 3)
k(q)
q
options(expressions = 5000)
h <- function(n) if (n < 1) 0 else n + h(n - 1)
h(200)
h(200)
deep <- function(n) { v <- c(n, n); if (n < 1) v else deep(n - 1) + v }
deep(150)
r <- function(n) if (n < 1) stop("bottom") else r(n - 1)
r(140)
h(10)
keep <- function(a) { b <- a; b[1] <- 0; list(a, b) }
keep(c(7, 8))
sq <- function(x) x * x
sum2 <- 0
for (j in 1:50) sum2 <- sum2 + sq(j) - sq(j - 1)
sum2
nest <- function(a) a + 1
nest(nest(nest(1)))
u <- c(1, 2, 3)
v <- u + 0
v[2] <- 10
u
v
pair <- function(a, b) c(b, a)
for (j in 1:3) print(pair(j, j * 10))
