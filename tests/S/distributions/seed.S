u <- runif(1)
s <- .Random.seed
x <- runif(3)
.Random.seed <- s
y <- runif(3)
x == y
z <- rnorm(4, 10, 2)
.Random.seed <- s
runif(3) == x
sort(sample(5, 5))
sort(sample(c(10, 20, 30)))
sample(3, 4, T, c(0, 1, 0))
sample(5, 6)
rnorm(0)
rnorm(2, 0, -1)
