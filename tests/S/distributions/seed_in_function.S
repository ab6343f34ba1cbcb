# A seed assigned in a function's frame goes to the generator at once: the
# draws that follow in the function start from it, and the session's seed
# goes on from where they left it.
f <- function(s) { .Random.seed <- s; runif(3) }
set.seed(3); s <- .Random.seed; u1 <- runif(3); u2 <- f(s); all(u1 == u2)
a <- runif(2); set.seed(3); b <- runif(3); all(b == u1)
all(runif(2) == a)
# the same seed twice in one function gives the same draws twice
g <- function(s) { .Random.seed <- s; x <- rnorm(2); .Random.seed <- s; y <- rnorm(2); all(x == y) }
g(s)
# a Mersenne Twister seed, and a seed given as numbers
.Random.seed <- 100L; z <- runif(1); m <- .Random.seed; v1 <- runif(2)
h <- function(s) { .Random.seed <- as.double(s); runif(2) }
all(h(m) == v1)
length(.Random.seed)
# a seed of the wrong length is refused where it is assigned
k <- function() { .Random.seed <- c(1, 2, 3); runif(1) }
k()
# removed in the task that assigned it: nothing is left to restore
{ .Random.seed <- m; rm(.Random.seed) }
exists(".Random.seed")
