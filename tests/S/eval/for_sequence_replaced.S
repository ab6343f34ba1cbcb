# The body of a for loop may replace elements of the vector the loop runs
# over, growing it too: the loop runs over the value the vector had when it
# began, and the vector keeps what the body made of it.
f1 <- function() { xv <- 1:2; for (i in xv) xv[3] <- 9L; xv }
f1()
f2 <- function() { x <- c(1.5, 2); r <- NULL; for (e in x) { x[1] <- 100; x[5] <- 1; r <- c(r, e) }; list(x, r) }
f2()
x <- 1:3
for (e in x) x[e] <- e * 10L
x
xv <- c(3L, NA, 1L, 2L)
for (i in xv) xv[i + 4] <- 9L
xv
