z <- dyn.load("../../glmx/libGLMX.so")
# rpqlsd with values out of order or missing: each value gets the answer
# it gets in ascending order, a missing one stays missing.  Before, a value
# below its predecessor was taken into the predecessor's segment (the
# quantiles of 0.9, 0.1, 0.5 came back 1.2, -3.75, -1.28) and a missing
# value sent every later one to the end of the support (1e100, or 1).
u <- ((1:500) - 0.5) / 500
x <- log(u / (1 - u))
n <- 500
ip <- as.integer(c(n, n, 0, 0, 0, 0, n, 10, 0, 4, 0, 1, 1))
r <- .C("nlsd1", ip = ip, coef = as.double(c(x, double(70))), integer(n), rep(1L, n), 0L,
        rep(1L, n), as.double(c(log(n), 0, 0, 3)), logls = double(60), how = integer(60),
        knots = as.double(c(-3, -1, 1, 3, double(61))), as.double(rep(1, n)))
K <- r$ip[2]
rpq <- function(v, which)
  .C("rpqlsd", as.double(r$coef[1:(K + 2)]), as.double(r$knots[1:K]), as.double(c(0, 0, 0, 0)),
     as.integer(which), v = as.double(v), as.integer(K), length(v), NAOK = T)$v
# The density of the logistic sample (three knots): its quartiles lie
# within 0.1 of the logistic -log 3, 0, log 3.
p <- c(0.25, 0.5, 0.75, 0.1, 0.9)
q <- rpq(sort(p), 0L)
max(abs(q[c(2, 3, 4)] - c(-log(3), 0, log(3)))) < 0.1
o <- order(p)
identical(rpq(p, 0L)[o], q)
rpq(c(0.9, NA, 0.1), 0L)[2]
identical(rpq(c(0.9, NA, 0.1), 0L)[c(3, 1)], rpq(c(0.1, 0.9), 0L))
t <- c(2, -1, 0.5, -3, 4)
identical(rpq(t, 1L)[order(t)], rpq(sort(t), 1L))
rpq(c(NA, 0, NA), 1L)
all(is.na(rpq(c(NA, NA), 0L)))
