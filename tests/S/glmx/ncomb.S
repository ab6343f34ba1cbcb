# The binomial coefficient of a over c - 1 through .C: C(5, 2) = 10,
# C(10, 3) = 120, C(7, 0) = 1, C(30, 15) = 155117520.
Z <- dyn.load("../../glmx/libGLMX.so")
nc <- function(a, c) .C("nComb", as.integer(a), as.integer(c), out = integer(1))$out
nc(5, 3)
nc(10, 4)
nc(7, 1)
nc(30, 16)
