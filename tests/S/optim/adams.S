# The Adams integrator through .Fortran, with the derivative evaluated here
# on every request (flag 0).  Exact solutions: y' = -y gives exp(-t); the
# oscillator y1' = -y2, y2' = y1 from (1, 0) gives (cos t, sin t).
ivp <- function(f, t, y, touts, rtol = 1e-10, atol = 1e-12, budget = 5000, iwork = integer(16),
	rwork = NULL)
{
	neq <- length(y)
	if(is.null(rwork)) {
		rwork <- double(95 + 20 * neq)
		rwork[1] <- 2^-52
		rwork[2] <- (2 - 2^-52) * 2^1023
	}
	z <- list(t = as.double(t), y = as.double(y), rtol = as.double(rep(rtol, length = neq)),
		atol = as.double(rep(atol, length = neq)), rwork = rwork, iwork = as.integer(iwork))
	out <- NULL
	requests <- 0
	for(k in seq(along = touts)) {
		z$flag <- as.integer(budget)
		z$tout <- as.double(touts[k])
		z$yexch <- double(neq)
		repeat {
			z <- .Fortran("ivpab", as.integer(neq), t = z$t, y = z$y, rtol = z$rtol, atol = z$atol,
				flag = z$flag, rwork = z$rwork, iwork = z$iwork, tout = z$tout, yexch = z$yexch)
			if(z$flag != 0) break
			requests <- requests + 1
			z$yexch <- as.double(f(z$tout, z$yexch))
		}
		out <- rbind(out, c(z$t, z$y, z$flag))
		z$iwork[3] <- 1
	}
	list(out = out, z = z, requests = requests)
}
r <- ivp(function(t, y) -y, 0, 1, c(1, 2, 5))
r$out[, 3]
max(abs(r$out[, 2] - exp(-c(1, 2, 5)))) < 1e-8
# the oscillator over a full turn and a bit, stepping past tout and interpolating back
r <- ivp(function(t, y) c(-y[2], y[1]), 0, c(1, 0), c(1, 2 * pi, 10), iwork = c(0, 1, 0, rep(0, 13)))
r$out[, 4]
max(abs(r$out[, 2:3] - cbind(cos(c(1, 2 * pi, 10)), sin(c(1, 2 * pi, 10))))) < 1e-8
# the derivative at the returned point comes back in yexch: (-sin 10, cos 10)
max(abs(r$z$yexch - c(-sin(10), cos(10)))) < 1e-8
# integrating backwards
r <- ivp(function(t, y) -y, 1, exp(-1), 0)
abs(r$out[1, 2] - 1) < 1e-8
# tout = t on a new problem: one request, then 2 with t unchanged
r <- ivp(function(t, y) -y, 3, 1, 3)
c(r$requests, r$out[1, ], r$z$iwork[9])
# rtol = atol = 0: rtol becomes 4u and -2 comes back before any evaluation
r <- ivp(function(t, y) -y, 0, 1, 1, rtol = 0, atol = 0)
c(r$requests, r$out[1, 3], r$z$rtol == 4 * 2^-52)
# a negative rtol: the label and the vector, -5; a second such call says "invalid input"
r <- ivp(function(t, y) -y, 0, c(1, 1), 1, rtol = c(1e-6, -1))
r$out[1, 4]
r <- ivp(function(t, y) -y, 0, c(1, 1), 1, rtol = c(1e-6, -1), iwork = r$z$iwork)
r$out[1, 4]
# a budget of 1: the first derivative uses it up
r <- ivp(function(t, y) -y, 0, 1, 1, budget = 1)
c(r$requests, r$out[1, 3], r$z$iwork[9])
# y(0) = 0 with atol 0 gives the weight 0 (-3) without moving t; after five
# such calls the sixth is refused as an infinite loop, with the result -5
# (the count starts afresh with each new problem)
r <- ivp(function(t, y) -y, 0, 0, 1, rtol = 1e-6, atol = 0)
codes <- r$out[1, 3]
for(i in 1:5) {
	r <- ivp(function(t, y) -y, 0, 0, 1, rtol = 1e-6, atol = 0, iwork = r$z$iwork, rwork = r$z$rwork)
	codes <- c(codes, r$out[1, 3])
}
codes
# a derivative that itself integrates (z' = 1 from 0 to 1 gives 1), so y' = -y again
f2 <- function(t, y) -y * ivp(function(t, z) 1, 0, 0, 1)$out[1, 2]
r <- ivp(f2, 0, 1, 1, rtol = 1e-8, atol = 1e-10)
abs(r$out[1, 2] - exp(-1)) < 1e-6
