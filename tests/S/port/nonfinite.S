# An objective, gradient or residual that cannot be computed at a trial
# point (NA, NaN or infinite) makes the optimiser shorten its step.
# -sum(log(p)) + sum(p) has its minimum at (1, 1).
f <- function(p, bad) if(any(p <= 0)) bad else -sum(log(p)) + sum(p)
for(bad in list(NA, NaN, Inf, -Inf)) print(max(abs(nlminb(c(5, 0.01), f, bad = bad)$parameters - 1)) < 1e-4)
g <- function(p, bad) if(any(p <= 0)) c(bad, bad) else 1 - 1/p
for(bad in list(NA, -Inf)) print(max(abs(nlminb(c(5, 0.01), f, g, bad = bad)$parameters - 1)) < 1e-4)
h <- function(p, bad) c(1/p[1]^2, 0, 1/p[2]^2)
max(abs(nlminb(c(5, 0.01), f, g, h, bad = NA)$parameters - 1)) < 1e-4
# residuals sqrt(p1) - 2, log(p2), p1 p2 - 4 vanish together at (4, 1)
r <- function(p) if(any(p <= 0)) rep(NA, 3) else c(sqrt(p[1]) - 2, log(p[2]), p[1]*p[2] - 4)
max(abs(nlregb(3, c(5, 0.01), r)$parameters - c(4, 1))) < 1e-4
j <- function(p) cbind(c(0.5/sqrt(p[1]), 0, p[2]), c(0, 1/p[2], p[1]))
max(abs(nlregb(3, c(5, 0.01), r, j)$parameters - c(4, 1))) < 1e-4
# not computable at the start: the optimiser's code 63
nlminb(c(-1, 1), f, bad = NA)$code
# the residuals returned are those at the parameters returned
z <- nlregb(3, c(5, 0.01), r)
max(abs(z$residuals - r(z$parameters))) == 0
