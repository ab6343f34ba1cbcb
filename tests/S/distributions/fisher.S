int <- function(v) { .Internal(as.vector(v, "integer"), "As_vector", T, 0) }
fisher <- function(x, r, c) { z <- .Fortran("dfishexact", int(x), int(r), int(c), 0.5, int(0), int(200), int(6000), int(0), int(rep(0, 400)), int(rep(0, 400)), int(rep(0, 12000)), int(rep(0, 12000)), rep(0.0, 12000), int(0)); z[[4]] }
fisher(c(3, 0, 0, 3), 2, 2)
fisher(c(3, 1, 1, 3), 2, 2)
