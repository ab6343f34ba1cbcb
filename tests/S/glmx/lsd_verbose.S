z <- dyn.load("../../glmx/libGLMX.so")
# The trace of nlsd1 by verbose level: step lines ("Based on the initial
# knots", "add(...)", "rem(...)", "|| logl= ...") from level 1, iteration
# lines from 2, step-halving lines at 3 only.
u <- ((1:300) - 0.5) / 300
x <- log(u / (1 - u))
n <- 300
run <- function(verbose) {
  sink("trace.txt")
  ip <- as.integer(c(n, n, 0, 0, 0, 0, n, 6, 0, 4, verbose, 1, 1))
  r <- .C("nlsd1", ip = ip, as.double(c(x, double(70))), integer(n), rep(1L, n), 0L,
          rep(1L, n), as.double(c(log(n), 0, 0, 3)), double(60), integer(60),
          as.double(c(-3, -1, 1, 3, double(61))), as.double(rep(1, n)))
  sink()
  l <- readLines("trace.txt")
  c(r$ip[1], length(grep("^Based on the initial knots \\(nd=3\\):", l)),
    length(grep("add\\(", l)) > 0, length(grep("rem\\(", l)) > 0,
    length(grep("\\|\\| logl= ", l)) > 0, length(grep("^   iteration [0-9]+: logl = ", l)) > 0,
    length(grep("^     gamma = ", l)) > 0, length(l) > 0)
}
run(0L)
run(1L)
run(2L)
run(3L)
# Knots held fixed: the starting fit's line carries its log-likelihood,
# the maximum scipy's minimize finds on the same basis.
sink("trace.txt")
ip <- as.integer(c(500, 500, 0, 0, 0, 0, 500, 4, 0, 4, 1, 1, 1))
u <- ((1:500) - 0.5) / 500
x <- log(u / (1 - u))
r <- .C("nlsd1", ip = ip, as.double(c(x, double(70))), integer(500), rep(1L, 500), 0L,
        rep(1L, 500), as.double(c(0, 0, 0, 3)), double(60), integer(60),
        as.double(c(-3, -1, 1, 3, double(61))), as.double(rep(1, 500)))
sink()
readLines("trace.txt")
