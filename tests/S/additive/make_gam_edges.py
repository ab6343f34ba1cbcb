# The logistic regression of gam_edges.S by statsmodels (run with /usr/bin/python3).
import numpy as np
import statsmodels.api as sm
x = np.arange(1, 21.0)
y = np.repeat([0.0, 1.0], 10)
y[[4, 14]] = [1, 0]
fit = sm.GLM(y, sm.add_constant(x), family=sm.families.Binomial()).fit(tol=1e-12)
print(np.round(fit.params, 6))
