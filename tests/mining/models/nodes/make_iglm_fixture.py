#!/usr/bin/python3
# Writes iglm_statsmodels.txt: 40 rows (x, a Gamma response, an inverse
# Gaussian response) and statsmodels' GLM fits of them (a black box), with
# its default dispersion for these families (Pearson's chi-square over the
# residual degrees of freedom): coefficients, standard errors, deviance.
# Run with Debian's python3:
#   /usr/bin/python3 make_iglm_fixture.py > iglm_statsmodels.txt
import numpy as np
import statsmodels.api as sm

rng = np.random.default_rng(20261222)
n = 40
x = np.linspace(0, 1, n)
mu_g = np.exp(0.5 + 1.2 * x)
y_gamma = rng.gamma(3.0, mu_g / 3.0)
mu_i = np.exp(0.3 + 0.8 * x)
y_ig = rng.wald(mu_i, 4.0)


def emit(name, v):
    print(name, len(v), " ".join(repr(float(t)) for t in v))


emit("x", x)
emit("gamma", y_gamma)
emit("ig", y_ig)
X = sm.add_constant(x)
fits = [("gamma_log", y_gamma, sm.families.Gamma(sm.families.links.log())),
        ("ig_inverse_square", y_ig, sm.families.InverseGaussian()),
        ("gaussian_identity", y_gamma, sm.families.Gaussian())]
for name, y, family in fits:
    r = sm.GLM(y, X, family=family).fit(tol=1e-13, maxiter=200)
    emit(name + "_coef", r.params)
    emit(name + "_se", r.bse)
    emit(name + "_deviance", [r.deviance, r.scale])
