# The ACM robust filter, smoother and forward-backward average.  With a and b
# huge the psi function is the identity and each is the Kalman filter, the
# fixed-interval smoother and the inverse-variance average of a forward and a
# backward filter of AR(2) plus white noise of scale s0, started at state 0
# with covariance chat: reference values from a textbook Kalman filter and
# smoother written with NumPy in double precision.
x <- c(0.3, 1.1, -0.4, 0.8, 2.5, 0.1, -0.9, 0.6, 1.4, -0.2, 0.7, 0)
gm <- list(ar = c(0.5, -0.3), sinnov = c(1.2, 1), chat = matrix(c(2, 0.5, 0.5, 2), 2), rmu = 0.2)
close <- function(a, b, tol = 2e-5) max(abs(as.double(a) - b)) < tol
filt <- c(0.28595506, 0.94565628, -0.22269677, 0.60691191, 2.12066044, 0.27038694, -0.78981466, 0.42795837, 1.24596066, -0.04061689, 0.52559269, 0.07902463)
fst <- c(0.46355975, 0.45356035, 0.45003392, 0.44988118, 0.44987724, 0.44987637, 0.44987637, 0.44987637, 0.44987637, 0.44987637, 0.44987637, 0.44987637)
smo <- c(0.36497091, 0.81785964, -0.21644260, 0.79238966, 2.06991418, 0.18679279, -0.74646779, 0.51016587, 1.15395625, 0.04181303, 0.49533408, 0.07902463)
sst <- c(0.45683061, 0.44300342, 0.43999460, 0.43982432, 0.43982159, 0.43982072, 0.43982072, 0.43982130, 0.43982327, 0.43993318, 0.44205012, 0.44987637)
ave <- c(0.32628629, 0.89364804, -0.27577720, 0.73738334, 2.10726908, 0.14184620, -0.74626552, 0.52485364, 1.18542092, -0.05919342, 0.56343820, 0.05355726)
ast <- c(0.35355339, 0.35355339, 0.35355339, 0.35355339, 0.35355339, 0.35355339, 0.35355339, 0.35355339, 0.35355339, 0.35355339, 0.35355339, 0.35355339)
pst <- c(1.33416641, 1.18801364, 1.14744743, 1.14578975, 1.14574709, 1.14573771, 1.14573770, 1.14573767, 1.14573767, 1.14573767, 1.14573767, 1.14573767)
bfilt <- c(0.33017713, 0.87540722, -0.14884218, 0.75217432, 2.05541911, 0.22819687, -0.72393975, 0.48694019, 1.18493271, 0.02616385, 0.49533408, 0.07902463)
bst <- c(0.45962198, 0.44526977, 0.44222804, 0.44205374, 0.44205101, 0.44205012, 0.44205012, 0.44205012, 0.44205012, 0.44205012, 0.44205012, 0.44987637)
f <- acm.filt(x, gm, s0 = 0.5, a = 1e10, b = 1e10, bottom = F, saves1 = F)
names(f)
c(close(f$filt, filt), close(f$st, fst))
tsp(f$filt)
# bottom: the fixed-lag estimate from the last state element; saves1: the
# scale of the prediction residual.
f <- acm.filt(x, gm, s0 = 0.5, a = 1e10, b = 1e10)
c(close(f$filt, bfilt), close(f$st, pst))
# The returned model is the least-squares refit on the cleaned series.
y <- as.double(f$filt) - 0.2
X <- cbind(y[2:11], y[1:10])
b <- solve(t(X) %*% X, t(X) %*% y[3:12])
close(f$ar, b)
close(f$si, sqrt(sum((y[3:12] - X %*% b)^2) / 10), 1e-6)
close(f$chat, c(sum(y^2), sum(y[-1] * y[-12]), sum(y[-1] * y[-12]), sum(y^2)) / 12, 1e-6)
s <- acm.smo(x, gm, s0 = 0.5, a = 1e10, b = 1e10)
c(close(s$smo, smo), close(s$st, sst))
v <- acm.ave(x, gm, s0 = 0.5, a = 1e10, b = 1e10)
c(close(v$smo, ave), close(v$st, ast))
# An outlier beyond b leaves the filtered state at its prediction: with s0 = 0
# the accepted values are kept exactly, and the 10 is replaced by
# rmu + ar1 (x[4] - rmu) + ar2 (x[3] - rmu).
z <- c(x[1:4], 10, x[6:12])
f <- acm.filt(z, gm, bottom = F, saves1 = F)
close(as.double(f$filt)[c(1:4, 6:12)], z[c(1:4, 6:12)], 1e-6)
close(f$filt[5], 0.2 + 0.5 * 0.6 - 0.3 * (-0.6), 1e-6)
# Without s0, the average and the smoother take 0.001 times sinnov[p].
f <- acm.ave(x, gm, a = 1e10, b = 1e10)
g <- acm.ave(x, gm, s0 = 0.001, a = 1e10, b = 1e10)
identical(f, g)
# savesd false: four components.
names(acm.ave(x, gm, savesd = F))
names(acm.smo(x, gm, savesd = F))
# A plain vector gives series results from the filter and the average, and
# plain results from the smoother.
class(acm.ave(x, gm)$smo)
class(acm.smo(x, gm)$smo)
# s0 = 0 with a zero innovations scale: the filter and the average stop, the smoother goes on.
g0 <- gm
g0$sinnov <- c(1, 0)
acm.ave(x, g0, s0 = 0)
acm.smo(x, g0, s0 = 0)
# s0 = 0 in the average: a pass with variance 0 knows the value; no NaN.
v <- acm.ave(x, gm, s0 = 0)
any(is.na(v$smo))
all(as.double(v$st) == 0)
all(abs(as.double(v$smo) - x) < 1e-6)
# Too short a series, missing values, short or absent components of gm.
acm.filt(x[1:2], gm)
acm.ave(x[1:3], gm)
acm.smo(x[1:3], gm)
acm.filt(c(x, NA), gm)
acm.filt(x, gm[c("ar", "chat", "rmu")])
acm.ave(x, list(ar = c(0.5, -0.3), sinnov = 1, chat = 1, rmu = 0))
acm.smo(x, list(ar = c(0.5, -0.3), sinnov = c(1, 1), chat = c(1, 0, 0), rmu = 0))
acm.smo(x, list(ar = c(0.5, -0.3), sinnov = c(1, 1), chat = matrix(c(1, 0, 0, 1), 2)))
acm.filt(x)
acm.filt(gm = gm)
# iter 0: no pass; the series comes back unchanged, with no scale.
f <- acm.filt(x, gm, iter = 0)
close(f$filt, x, 1e-6)
all(is.na(f$st))
# "it" abbreviates iter; "s" fits both s0 and saves1.
f <- acm.filt(x, gm, it = 0)
close(f$filt, x, 1e-6)
acm.filt(x, gm, s = 1)
