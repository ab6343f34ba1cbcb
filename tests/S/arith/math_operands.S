# A math function of a new value may work on that value in place; the
# variables and constants it came from keep theirs.
x <- c(1, 4, 9)
sqrt(x * 1); x
exp(x - x); x
f <- function() sqrt((16))
f(); f()
e <- quote(sqrt((25)))
eval(e); eval(e); e
g <- function(v) { w <- v * 1; r <- sqrt(w + 0); list(r, w) }
g(c(4, 9))
k <- function() { a <- c(1, 4); b <- sqrt(a); a }
k()
z <- x - 1; floor(z / 2); z
for(i in 1:2) print(sqrt(x * i^2)); x
m <- matrix(c(1, 4, 9, 16), 2); sqrt(m * 1); m
sqrt(c(a = 4, b = 9) * 1)
