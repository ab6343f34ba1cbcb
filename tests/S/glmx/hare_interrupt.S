Z <- dyn.load("../../glmx/libGLMX.so")
# An interrupt (Ctrl-C) during a long hazard fit ends the call within a
# second, and the session goes on.  Here one addition step to a model with
# 18 knots in time rates the products of x1 with every choice of three of
# them along each of 6000 observations' time grids; that search looked at
# no interrupt (the interrupt was taken a minute later).
sh <- function(cmd) system(cmd, intern = T)
now <- function() as.numeric(sh("date +%s.%N"))
set.seed(21)
n <- 6000
x1 <- runif(n)
tt <- (-log(runif(n)) / exp(-1 + x1))^(1/1.5)
cc <- runif(n, 0, 3)
tm <- tt; tm[cc < tt] <- cc[cc < tt]; st <- as.double(tt <= cc)
y <- structure(c(tm, st), .Dim = c(n, 2))
cov <- list(x1 = structure(x1, stype = "ps", order = 4L), hareTime = structure(tm, order = 4L))
k <- sort(tm[st == 1])[floor((1:18) * sum(st) / 19)]
spec <- list(list(1L, 1L, 1L, 0L, 0L, double(0), 1L, 4L, 2L, 0L, integer(0)),
             list(2L, 1L, 2L, 0L, 1L, k, 17L, 4L, 2L, 1L, rep(1L, 18)))
fit <- function(cov, y, spec, stepping, maxDim)
  .Call("hareFit", NULL, list(cov, y, NULL, NULL, NULL, list(stepping = stepping), NULL, NULL,
        maxDim, spec, 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
interrupted <- function() {
  sh("(sleep 1.5; kill -INT $PPID) > /dev/null 2>&1 &")
  fit(cov, y, spec, 5L, 25L)
  "not reached"
}
t0 <- now()
interrupted()
elapsed <- now() - t0
c(elapsed > 1.4, elapsed < 3)
# the session goes on: a small fit afterwards
r <- fit(list(x1 = x1[1:200]), structure(c(tm[1:200], st[1:200]), .Dim = c(200, 2)), NULL,
         3L, 4L)
length(r[[2]])
"still here"
