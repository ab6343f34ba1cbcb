z <- dyn.load("../../fixtures/libfixffi.so")
r <- .S(fixsc(x = 1:3, fac = 2), "fixscale")
class(r)
storage.mode(r)
as.double(r)
attr(r, "Scale")
fixscale <- function(x, factor) .S(fixsc(x, factor), "fixscale")
as.double(fixscale(c(0.5, 1), 4))
as.double(fixscale(factor = 3, c(1, 2)))
.C("fixsc_cleanup", n = 0:0, code = 0:0)
{ fixscale(c(0.5, 1), -1); cat("not reached\n") }
.C("fixsc_cleanup", n = 0:0, code = 0:0)
g <- function(v) { s <- fixscale(v, -2); cat("not reached\n"); s }
h <- function(v) { g(v); cat("not reached either\n") }
h(1)
cat("after\n")
.C("fixsc_cleanup", n = 0:0, code = 0:0)$n
fixscale(c(1, NA), 2)
fixscale("a", 2)
fixscale(numeric(0), 2)
.S(nosuch(1), "nosuch")
{ lb <- .S(fixlb(n = 3), "fixlb"); s <- fixscale(c(1, 2, 3, 4, 5, 6, 7, 8), 2)
  lb2 <- .S(fixlb(n = 2), "fixlb"); print(lb); print(lb2) }
