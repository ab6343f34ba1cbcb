# The outside tools' figures for the day's analyses, printed for comparison
# with the *.out files of run.sh (pandas, NumPy, statsmodels, scikit-learn).
import numpy as np, pandas as pd, statsmodels.api as sm, statsmodels.formula.api as smf
a = pd.read_csv("day.csv")
x1, y = a["x one"], a["y value"]
print("summaries", x1.mean(), x1.var(), y.mean(), a.x2.var())
print("quantiles", x1.quantile([0, .25, .5, .75, 1]).values, y.quantile([0, .25, .5, .75, 1]).values)
print(a.groupby("region name").agg(n=("id", "size"), m1=("x one", "mean"), my=("y value", "mean")))
print("pairwise cov", a[["x one", "x2", "y value"]].cov().values.ravel())
k = a.dropna(subset=["x2", "y value"]).copy()
k.columns = [c.replace(" ", "_") for c in k.columns]
print("ols", smf.ols("y_value ~ x_one + x2", k).fit().params.values)
print("ols helmert", smf.ols("y_value ~ x_one + x2 + C(region_name, Helmert)", k).fit().params.values)
print("lad", sm.QuantReg(k.y_value, sm.add_constant(k[["x_one", "x2"]])).fit(q=.5).params.values)
b = a.dropna(subset=["x2"])
X = sm.add_constant(b[["x one", "x2"]])
print("logit", sm.GLM(b.ok, X, family=sm.families.Binomial()).fit(tol=1e-12).params.values)
print("poisson", sm.GLM(b.ok, X, family=sm.families.Poisson()).fit(tol=1e-12).params.values)
m = sm.PHReg(a.time, a[["x one"]], status=a.status, ties="breslow").fit()
print("cox", m.params, m.cov_params(), m.llf)
for f, r in [("sav", lambda: pd.read_csv("daysav.csv", na_values=[" "])),
             ("dta", lambda: pd.read_stata("day.dta")), ("xlsx", lambda: pd.read_excel("day.xlsx"))]:
    e = r()
    same = []
    for c in range(8):
        u, v = a.iloc[:, c], e.iloc[:, c + 1]
        if u.dtype == object:
            same.append(bool((u.values == v.astype(str).str.strip().values).all()))
        else:
            same.append(bool(np.allclose(u.values.astype(float), v.values.astype(float), equal_nan=True, rtol=1e-12)))
    print("export", f, e.shape, same)
