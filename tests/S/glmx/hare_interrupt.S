Z <- dyn.load("../../glmx/libGLMX.so")
# An interrupt (Ctrl-C) during a long stepwise hazard fit ends the call
# within a second, and the session goes on.  Before, the fit looked at no
# interrupt: one Ctrl-C waited for the whole fit (a minute and more here).
sh <- function(cmd) system(cmd, intern = T)
now <- function() as.numeric(sh("date +%s.%N"))
fit <- function(cov, y, maxDim)
  .Call("hareFit", NULL, list(cov, y, NULL, NULL, NULL, list(stepping = 3L), NULL, NULL,
        maxDim, NULL, 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
set.seed(21)
n <- 2000
x1 <- runif(n); x2 <- rnorm(n)
tt <- (-log(runif(n)) / exp(-1 + x1 + 0.5 * x2))^(1/1.5)
cc <- runif(n, 0, 3)
tm <- tt; tm[cc < tt] <- cc[cc < tt]; st <- as.double(tt <= cc)
y <- structure(c(tm, st), .Dim = c(n, 2))
cov <- list(x1 = structure(x1, stype = "ps", order = 4L),
            x2 = structure(x2, stype = "ps", order = 4L),
            hareTime = structure(tm, order = 4L))
interrupted <- function() {
  sh("(sleep 1; kill -INT $PPID) > /dev/null 2>&1 &")
  fit(cov, y, 30L)
  "not reached"
}
t0 <- now()
interrupted()
elapsed <- now() - t0
c(elapsed > 0.9, elapsed < 3)
# the session goes on: a small fit afterwards
r <- fit(list(x1 = x1[1:200]), structure(c(tm[1:200], st[1:200]), .Dim = c(200, 2)), 4L)
length(r[[2]])
"still here"
