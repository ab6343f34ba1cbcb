# A model that keeps each of its values elsewhere (here in frame 1): the
# fit gives back only values nothing else holds, so the kept one stays
# intact after the fit.  Noise of 0.001 moves the estimates far less than
# the 0.01 the test allows.
x <- 1:10 / 2
y <- 3 * exp(-0.5 * x) + 0.001 * sin(1:10)
d <- data.frame(x = x, y = y)
m <- function(a, b) { v <- a * exp(-b * x); assign("seen", v, frame = 1); v }
z <- nls(y ~ m(a, b), d, start = list(a = 1, b = 1))
all(abs(z$parameters - c(3, 0.5)) < 0.01)
length(seen)
max(abs(seen - 3 * exp(-0.5 * x))) < 0.01
