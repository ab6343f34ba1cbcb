.Random.seed <- 100L
u <- runif(2)
length(.Random.seed)
.Random.seed[1]
s <- .Random.seed
x <- rexp(3)
.Random.seed <- s
rexp(3) == x
length(.Random.seed)
