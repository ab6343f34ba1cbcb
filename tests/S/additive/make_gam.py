# Fixture maker for gam.S: weighted least squares in NumPy (rows scaled by
# the square roots of the weights, solved with lstsq), and Poisson and
# binomial GLM fits from statsmodels used as a black box.  Run with
# /usr/bin/python3; the printed values are written into gam.S / gam.Sout.
import numpy as np
import statsmodels.api as sm

x = np.arange(1, 11) / 10
u = np.sin(np.arange(1, 11))
y = np.array([1.3, 0.2, 2.5, 1.1, 3.0, 2.2, 0.7, 3.9, 2.4, 3.3])
w = np.array([1, 2, 0, 1, 1, 0.5, 1, 0, 2, 1])
X = np.column_stack([np.ones(10), x, u])
sw = np.sqrt(w)
b = np.linalg.lstsq(X * sw[:, None], y * sw, rcond=None)[0]
print("wls coef", np.round(b, 6))
print("wls fit", np.round(X @ b, 6))

cnt = np.array([2, 3, 6, 7, 8, 9, 10, 12, 15, 20, 1, 0, 4, 5, 7, 9, 11, 13, 16, 18.])
x2 = np.arange(1, 21) / 20
X2 = sm.add_constant(x2)
pw = np.array([1, 2, 1, 1, 0.5, 1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 2, 1.])
r = sm.GLM(cnt, X2, family=sm.families.Poisson()).fit(tol=1e-14)
print("poisson", np.round(r.params, 6), round(r.deviance, 5))
r = sm.GLM(cnt, X2, family=sm.families.Poisson(), var_weights=pw).fit(tol=1e-14)
print("poisson weighted", np.round(r.params, 6), round(r.deviance, 5))
yb = np.array([0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1.])
r = sm.GLM(yb, X2, family=sm.families.Binomial()).fit(tol=1e-14)
print("binomial", np.round(r.params, 6), round(r.deviance, 5))
