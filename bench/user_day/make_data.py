# Makes the day's CSV: 10^4 rows with numbers, texts, missing cells,
# quoted fields holding commas and a header with spaces.
import numpy as np, pandas as pd, sys
rng = np.random.default_rng(20261230)
n = 10000
grp = rng.choice(["north", "south", "east, coast", "west"], n)
x1 = rng.normal(10, 2, n)
x2 = rng.uniform(0, 5, n)
eff = {"north": 0.0, "south": 1.0, "east, coast": -0.5, "west": 2.0}
y = 3 + 1.5 * x1 - 0.8 * x2 + np.array([eff[g] for g in grp]) + rng.normal(0, 1, n)
p = 1 / (1 + np.exp(-(-4 + 0.4 * x1 - 0.3 * x2)))
ok = (rng.uniform(size=n) < p).astype(int)
tm = rng.exponential(1 / np.exp(-2 + 0.1 * x1), n)
st = (rng.uniform(size=n) < 0.8).astype(int)
d = pd.DataFrame({"id": np.arange(1, n + 1), "region name": grp, "x one": np.round(x1, 4),
                  "x2": np.round(x2, 4), "y value": np.round(y, 4), "ok": ok,
                  "time": np.round(tm, 4), "status": st})
d.loc[rng.choice(n, 300, replace=False), "x2"] = np.nan
d.loc[rng.choice(n, 200, replace=False), "y value"] = np.nan
d.to_csv(sys.argv[1] if len(sys.argv) > 1 else "day.csv", index=False, na_rep="NA")
