#!/usr/bin/python3
# Writes iglm_statsmodels.txt: 40 rows (x, a Gamma response, an inverse
# Gaussian response) and statsmodels' GLM fits of them (a black box), with
# its default dispersion for these families (Pearson's chi-square over the
# residual degrees of freedom): coefficients, standard errors, deviance,
# null deviance; then the null deviances of small logistic, Poisson and
# binomial (proportions with trial counts as prior weights) fits.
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
    emit(name + "_null", [r.null_deviance])

# Null deviances: the deviance of the intercept-only fit (statsmodels'
# null_deviance), for the ten-row logistic and Poisson data of
# iglm_node_test.cpp, with the logistic fitted means, and for binomial
# successes out of trial counts (statsmodels' two-column form, the same fit
# as the proportions with the trials as prior weights).
bx = np.arange(1.0, 11.0)
binary = np.array([0, 0, 1, 0, 1, 1, 0, 1, 1, 1.0])
counts = np.array([1, 0, 2, 3, 2, 4, 5, 4, 7, 8.0])
BX = sm.add_constant(bx)
r = sm.GLM(binary, BX, family=sm.families.Binomial()).fit(tol=1e-13, maxiter=200)
emit("logit_null", [r.null_deviance, r.deviance])
emit("logit_mu", r.fittedvalues)
r = sm.GLM(counts, BX, family=sm.families.Poisson()).fit(tol=1e-13, maxiter=200)
emit("poisson_null", [r.null_deviance, r.deviance])
trials = np.array([3, 4, 2, 5, 3, 4, 6, 2, 3, 5.0])
successes = np.array([0, 1, 1, 1, 2, 2, 4, 1, 3, 4.0])
emit("trials", trials)
emit("successes", successes)
r = sm.GLM(np.column_stack([successes, trials - successes]), BX, family=sm.families.Binomial()).fit(tol=1e-13,
                                                                                                    maxiter=200)
emit("binomial_counts_coef", r.params)
emit("binomial_counts_null", [r.null_deviance, r.deviance])
