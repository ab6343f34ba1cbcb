# Modified Daniell smoother: compared with a convolution of the reflected series
# (kernels 1/4 1/2 1/4 for m = 1 and 1/8 1/4 1/4 1/4 1/8 for m = 2).
x <- c(1, 4, 2, 8, 5, 7)
sm <- function(x, m, r) .C("moddan8_", x = as.double(x), work = double(length(x)),
  as.integer(length(x)), as.integer(m), as.double(r))
r <- sm(x, 1, 1)
all(r$x == c(2.5, 2.75, 4, 5.75, 6.25, 6))
all(r$work == x)
all(sm(x, 2, 1)$x == c(2.75, 3.25, 4.25, 5.125, 5.875, 6.25))
all(sm(x, 1, -1)$x == c(0.5, 2.75, 4, 5.75, 6.25, 3.5))
# half-width 0 leaves the series alone; a single value is returned unchanged
all(sm(x, 0, 1)$x == x)
sm(3, 2, 1)$x
