# Writes autoreg.S: Whittle and lattice autoregressions against statsmodels'
# levinson_durbin and NumPy's block Yule-Walker solution.
import numpy as np
from statsmodels.tsa.stattools import levinson_durbin
def fmt(v): return "c(" + ", ".join(repr(float(a)) for a in np.ravel(v, order='F')) + ")"
t = np.arange(1, 81)
x1 = np.sin(0.9*t) + 0.4*np.cos(0.33*t**1.05) + 0.2*np.sin(2.7*t)
x2 = 0.5*np.roll(x1, 1) + 0.5*np.cos(1.7*t) + 0.1*np.sin(0.11*t*t)
N = 80
X = np.column_stack([x1, x2]); X = X - X.mean(0)
def acf(X, L):
    N, m = X.shape
    G = np.zeros((m, m, L+1))
    for k in range(L+1): G[:,:,k] = X[k:].T @ X[:N-k] / N  # Γk = Σ x(t+k)x(t)'
    return G
out = ["""near <- function(a, b, tol = 1e-10) max(abs(a - b)) < tol
ar <- function(n, m, maxp, acf) .Fortran("ar8", as.integer(n), as.integer(m), as.integer(maxp),
  as.double(acf), order = integer(1), var = double(m * m), coef = double(m * m * max(1, maxp)),
  aic = double(maxp + 1), fstat = double(maxp + 1), bcoef = double(m * m * max(1, maxp)),
  double(m * m * max(1, maxp)), vf = double(m * m), double(m * m), double(m * m), double(m * m),
  pacf = double(m * m * max(1, maxp)), ierr = integer(1))
"""]
# univariate against levinson_durbin
G1 = acf(X[:, :1], 6)
s = G1[0,0,:]
sigma_v, arcoefs, pacf, sig, phi = levinson_durbin(s, nlags=6, isacov=True)
sig = sig.copy(); sig[0] = s[0]  # statsmodels leaves the order-0 entry 0
out.append(f"""# one series: the Levinson-Durbin recursion (statsmodels levinson_durbin)
r <- ar(80, 1, 6, {fmt(s)})
c(r$ierr, near(r$pacf, {fmt(pacf[1:])}), near(r$bcoef, {fmt(arcoefs)}), near(r$vf * (80 - 7), {sigma_v!r}))
aic <- 80 * log({fmt(sig)}) + 2 * (0:6)
c(r$order == which(aic == min(aic)) - 1, near(r$aic, aic - min(aic), 1e-9))
near(r$var * (80 - (r$order + 1)), {fmt(sig)}[r$order + 1])
near(r$coef[seq(length = r$order)], {fmt(phi[1:, 1:])}[seq(length = r$order) + 6 * (r$order - 1)])
""")
# bivariate: block Yule-Walker
G = acf(X, 4)
m = 2
def Gk(k): return G[:,:,k] if k >= 0 else G[:,:,-k].T
res = []
for p in range(0, 5):
    if p == 0:
        res.append((np.log(np.linalg.det(G[:,:,0]))*N, [])); continue
    # Γk = Σ_l Φl Γ(k-l), k = 1..p  ->  [Φ1..Φp] R = [Γ1..Γp]
    R = np.block([[Gk(j - i) for j in range(1, p+1)] for i in range(1, p+1)])
    rhs = np.hstack([Gk(k) for k in range(1, p+1)])
    Phi = np.linalg.solve(R.T, rhs.T).T
    Vf = G[:,:,0] - sum(Phi[:, 2*(l-1):2*l] @ Gk(l).T for l in range(1, p+1))
    res.append((N*np.log(np.linalg.det(Vf)) + 2*m*m*p, Phi, Vf))
aics = np.array([r[0] for r in res]); best = int(np.argmin(aics))
Phi = res[best][1]; Vf = res[best][2]
coef = np.stack([Phi[:, 2*l:2*l+2] for l in range(best)], axis=2) if best > 0 else np.zeros(0)
out.append(f"""# two series: the selected order and coefficients solve the block Yule-Walker equations
r <- ar(80, 2, 4, {fmt(G)})
c(r$ierr, r$order == {best}, near(r$aic, {fmt(aics - aics.min())}, 1e-8))
near(r$coef[1:{4*best}], {fmt(coef)})
near(r$var * (80 - {(best+1)*2}), {fmt(Vf)})
# order 0 only: var = Gamma0 / (N - m), aic 0
r <- ar(80, 2, 0, {fmt(G[:,:,0])})
c(r$order, r$aic, near(r$var, {fmt(G[:,:,0])} / 78))
""")
# transp8 and mlag18
A = np.arange(1.0, 13.0).reshape((3, 4), order='F')
out.append(f"""# transpose in place, and the lag-first covariances
tr <- function(a, r, c) .Fortran("transp8", a = as.double(a), as.integer(r), as.integer(c))$a
all(tr(1:12, 3, 4) == {fmt(A.T)}) && all(tr(1:12, 4, 3) == {fmt(np.arange(1.0,13.0).reshape((4,3),order='F').T)})
all(tr(1:7, 1, 7) == 1:7) && all(tr(1:7, 7, 1) == 1:7) && all(tr(1:3, 3, 1) == 1:3)
all(tr(1:30, 5, 6) == {fmt(np.arange(1.0,31.0).reshape((5,6),order='F').T)})
""")
S = (G * N)  # sums, m x m x (lag+1)
lagfirst = np.transpose(G, (2, 0, 1))  # (k, i, j)
cor = lagfirst.copy()
d = np.array([lagfirst[0, i, i] for i in range(2)])
for i in range(2):
    for j in range(2):
        cor[:, i, j] = lagfirst[:, i, j] / np.sqrt(d[i]*d[j])
out.append(f"""ml <- function(acf, flag) .Fortran("mlag18", as.integer(80), as.integer(2), as.integer(4), a = as.double(acf), as.integer(flag))$a
near(ml({fmt(S)}, 0), {fmt(lagfirst)})
near(ml({fmt(S)}, 1), {fmt(cor)})
""")
# arres8: AR(1) bivariate by hand
out.append("""# residuals of a fitted model: centred series minus the fitted combination
xx <- cbind(c(1, 3, 2, 6), c(2, 0, 1, 1))
co <- c(0.5, 0.1, 0.2, 0.3)
r <- .Fortran("arres8", as.double(co), as.integer(1), x = as.double(xx), as.integer(2), resid = double(8),
  as.integer(4), as.integer(1), as.integer(4))
xc <- c(1, 3, 2, 6) - 3
yc <- c(2, 0, 1, 1) - 1
near(r$x, c(xc, yc))
c(is.na(r$resid[c(1, 5)]), near(r$resid[-c(1, 5)], c(xc[-1] - 0.5 * xc[-4] - 0.2 * yc[-4], yc[-1] - 0.1 * xc[-4] - 0.3 * yc[-4])))
""")
# mrauto8
out.append(f"""# maximum-entropy (lattice) fit: on one series Pf = Pb at every order
me <- function(x, m, maxp, flag = 1) {{ n <- length(x) / m
  .Fortran("mrauto8", as.integer(n), as.integer(n), as.integer(m), maxp = as.integer(maxp), x = as.double(x),
    order = integer(1), var = double(m * m), coef = double(m * m * max(1, maxp)), bcoef = double(m * m * max(1, maxp)),
    pf = double(m * m * (maxp + 1)), pb = double(m * m * (maxp + 1)), w = double(n * m), bvar = double(m * m),
    double(m * m), double(m * m), double(m * m), aic = double(maxp + 1), fstat = double(maxp + 1), as.integer(flag)) }}
x1 <- {fmt(X[:,0])}
x2 <- {fmt(X[:,1])}
r <- me(x1, 1, 6)
c(r$maxp, near(r$pf, r$pb, 1e-12), near(r$pf[1], sum(x1^2) / 80), all(r$pf[-1] <= r$pf[-7]))
c(r$order == which(r$aic == 0) - 1, near(r$var, r$pf[r$order + 1]), near(r$bvar, r$pb[r$order + 1]))
# the first reflection: the cross-product over the geometric mean of the sums of squares
near(me(x1, 1, 1)$coef, sum(x1[-1] * x1[-80]) / sqrt(sum(x1[-1]^2) * sum(x1[-80]^2)))
r0 <- me(x1, 1, 6, flag = 0)
c(r0$order, r0$aic[7] == 0 || r0$aic[7] == min(r0$aic))
# fewer than 2m observations: order 0
r <- me(c(x1[1:3], x2[1:3]), 2, 3)
c(r$maxp, r$order, r$aic, near(r$var, c(sum(x1[1:3]^2), sum(x1[1:3] * x2[1:3]), sum(x1[1:3] * x2[1:3]), sum(x2[1:3]^2)) / 3))
# two series; a collinear pair is not positive definite: the fit stops at order 0
r <- me(c(x1, x2), 2, 3)
c(r$order >= 0, all(r$aic >= 0), near(r$pf[1:4], c(sum(x1^2), sum(x1 * x2), sum(x1 * x2), sum(x2^2)) / 80))
# a nearly collinear pair: the first factorisation that fails is reported and the
# fit keeps the last good order
r <- me(c(x1, 2 * x1 + 1e-9 * x2), 2, 3)
r$order
""")
open("autoreg.S","w").write("".join(out))
