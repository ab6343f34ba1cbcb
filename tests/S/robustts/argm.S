# GM estimates of autoregressions (ar.gm) on a short series with one outlier.
x <- c(0.5, 1.2, 0.3, -0.4, 2.1, 1.7, 0.2, -1.1, -0.6, 0.8, 1.5, 0.9, -0.2, 0.4, 10, 0.7, -0.3,
  0.1, 1.1, 0.6)
r <- ar.gm(x, 2)
names(r)
# Defaults: constants kept; efficiencies of the bisquare with 5 (location) and
# with 4 (leverage) times that, from SciPy quad: 0.9610914934 and 0.9100410222.
c(r$chr, r$cbr, r$c)
abs(r$effloc - 0.9610914934) < 1e-6
abs(r$effgm - 0.9610914934 * 0.9100410222) < 1e-6
abs(r$bb - 0.6395391827) < 1e-6
# "w" is a series with the time parameters of x, its first p values 0.
tsp(r$w)
as.double(r$w)[1:2]
# The order-2 coefficients solve the weighted normal equations with the
# leverage times residual weights of the last iteration.
wb <- as.double(ar.gm(x, 2, wsave = F)$w)
y <- x - r$rmu
X <- cbind(y[2:19], y[1:18])
w <- (wb * as.double(r$w))[3:20]
b <- solve(t(X) %*% (w * X), t(X) %*% (w * y[3:20]))
max(abs(b - r$ar)) < 1e-6
# No robust iterations: least squares on the lag design (NumPy lstsq), mean and
# standard deviation, innovation scales the root mean squares of the residuals,
# chat the covariance of (x[t-1], x[t-2]) implied by the order-1 fit.
r0 <- ar.gm(x, 2, iterh = 0, iterb = 0)
all(abs(r0$ar - c(-0.01429881, -0.26074198)) < 1e-6)
all(abs(r0$sinnov - c(2.2671234873, 2.2480218257)) < 1e-5)
all(abs(r0$chat - c(5.14062612, -0.06328169, -0.06328169, 5.1525)) < 1e-5)
abs(r0$rmu - 0.975) < 1e-6
abs(r0$sd - 2.2699118926) < 1e-5
unlist(r0[c("effgm", "effloc", "c", "chr", "bh", "cbr", "bb")])
# Target efficiency of the location: the row of 0.96.
unlist(ar.gm(x, 1, effloc = 0.96)[c("chr", "cbr", "bh", "bb", "effloc")])
# effgm just above the achieved effloc (ratio below 1.0003): the first row, c = 30.
ar.gm(x, 1, effgm = 0.9610915 * 1.0001)$c
# Failures.
ar.gm(x, 1, effgm = 0.97)
ar.gm(x, 1, effloc = 0.6)
ar.gm(1, 1)
ar.gm(order = 1)
ar.gm(x, 0)
ar.gm(x, -4)
# A negative iteration count passes the constants and fails the fit's input check;
# so does a constant that is not positive without a target.
length(ar.gm(x, 1, iterh = -1))
r <- ar.gm(x, 1, chr = 0)
c(r$chr, is.na(r$bh))
