# Expected values of edges.S.  Balanced one-way layouts (k groups of r)
# with an intercept have closed forms: ML gives sigma^2 = MSW and
# sigma_a^2 = (SSB/k - MSW)/r, or when that is negative sigma_a^2 = 0 and
# sigma^2 = SST/(k r); MINQUE with unit weights equals the ANOVA estimates
# sigma^2 = MSW, sigma_a^2 = (MSB - MSW)/r (negative allowed).  The
# unbalanced layout is fitted by statsmodels' MixedLM (ML) and checked by
# a direct dense likelihood minimisation with SciPy.
import warnings
import numpy as np
import statsmodels.api as sm
from scipy.optimize import minimize

warnings.simplefilter("ignore")
g = np.repeat([1, 2, 3, 4], 3)
ys = {"spread": [5.1, 4.8, 5.6, 7.2, 6.9, 7.7, 4.0, 4.4, 3.9, 6.1, 5.5, 6.0],
      "negative": [5, 6, 7, 6, 5, 7, 7, 6, 5, 6, 7, 5]}
for name, y in ys.items():
    y = np.array(y, float)
    k, r = 4, 3
    means = np.array([y[g == l].mean() for l in range(1, 5)])
    ssw = sum(((y[g == l] - y[g == l].mean()) ** 2).sum() for l in range(1, 5))
    ssb = r * ((means - y.mean()) ** 2).sum()
    msw, msb = ssw / (k * (r - 1)), ssb / (k - 1)
    a = (ssb / k - msw) / r
    ml = (a, msw) if a > 0 else (0.0, ((y - y.mean()) ** 2).mean())
    print(name, "ML", repr(ml[0]), repr(ml[1]), "mean", repr(y.mean()))
    print(name, "MINQUE", repr((msb - msw) / r), repr(msw))
y = np.array(ys["spread"])
gu = np.array([1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4])
fit = sm.MixedLM(y, np.ones((12, 1)), groups=gu).fit(reml=False, method="bfgs")
print("unbalanced MixedLM", np.asarray(fit.cov_re).item(), fit.scale, fit.fe_params[0])
Z = (gu[:, None] == np.arange(1, 5)[None, :]).astype(float)
def nll(t):
    V = np.exp(t[0]) * Z @ Z.T + np.exp(t[1]) * np.eye(12)
    e = y - t[2]
    return 0.5 * (np.linalg.slogdet(V)[1] + e @ np.linalg.solve(V, e))
opt = minimize(nll, [0, -1, 5.5], method="Nelder-Mead",
               options=dict(xatol=1e-12, fatol=1e-14, maxiter=20000))
print("unbalanced dense", np.exp(opt.x[:2]), opt.x[2])
