Z <- dyn.load("../../glmx/libGLMX.so")
# A stepwise fit with a spline in time and two covariates that may
# interact with it, up to 20 basis functions: the time axis takes up to 18
# knots, and every addition step rates each choice of three of them times
# each factor of a covariate (816 products at the last step).  Each of
# those ratings walked every observation's time grid afresh and formed the
# Hessian it never read: the fit took 65 seconds at n = 1000 (130 at
# 2000); the ratings now share one walk per observation, about 5 seconds.
fit <- function(cov, y, maxDim)
  .Call("hareFit", NULL, list(cov, y, NULL, NULL, NULL, list(stepping = 3L), NULL, NULL,
        maxDim, NULL, 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))
set.seed(21)
n <- 1000
x1 <- runif(n); x2 <- rnorm(n)
tt <- (-log(runif(n)) / exp(-1 + x1 + 0.5 * x2))^(1/1.5)
cc <- runif(n, 0, 3)
tm <- tt; tm[cc < tt] <- cc[cc < tt]; st <- as.double(tt <= cc)
y <- structure(c(tm, st), .Dim = c(n, 2))
cov <- list(x1 = structure(x1, stype = "ps", order = 4L),
            x2 = structure(x2, stype = "ps", order = 4L),
            hareTime = structure(tm, order = 4L))
a <- .Call("S_clock")
r <- fit(cov, y, 20L)
b <- .Call("S_clock")
b[3] - a[3] < 45
h <- matrix(r[[11]], ncol = 15, byrow = T)
# up to 20 functions, products rated along the way; the returned model is
# the one of the best criterion seen
c(max(h[, 14]), length(r[[2]]))
# The returned model: linear x1 and x2 and the time spline; its
# log-likelihood recomputed by hare_candidates.py from the coefficients and
# the design: the time term's values at the observed times determine its
# natural cubic spline on the returned knots (linear outside them), whose
# hazard SciPy integrates along time for every observation.
k <- NULL
for (s in r[[6]]) if (s[[1]] == 2 && s[[5]] == 1) k <- s[[6]]
length(k)
w <- function(x, f) cat(format(x, digits = 17), file = f, sep = "\n")
w(tm, "t.txt"); w(st, "d.txt"); w(x1, "x1.txt"); w(x2, "x2.txt")
w(r[[2]], "beta.txt"); w(r[[3]], "design.txt"); w(k, "knots.txt"); w(r[[1]], "loglik.txt")
system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/hare_candidates.py", sep = "")),
       intern = T)
