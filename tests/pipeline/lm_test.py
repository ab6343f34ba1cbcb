"""The streaming linear-model node over row files made here with struct
and read by a file-backed buffer: a small exact fit in one chunk and in
chunks, results before a fit and out of range, an intercept-only model,
NA, and random data in chunks of many sizes against statsmodels' OLS and
numpy.linalg.lstsq; first chunks with fewer rows than coefficients, a
predictor constant in the first chunk only, a constant predictor, and
chunk sizes raised after init; predictors beyond 1e154, predictors that
are multiples of others at a large scale, and one of 1e9 plus noise."""
import atexit
import shutil
import math
import os
import struct
import tempfile

import numpy as np
import statsmodels.api as sm

import dqk

tmp = tempfile.mkdtemp(prefix="dqk_lm_")
atexit.register(shutil.rmtree, tmp, True)
made = []
failures = []


def expect(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "  " + str(detail)))
    if not ok:
        failures.append(name)


def fit(data, chunk, before="", between="", after=""):
    """data: rows of (y, x1, ...); answers the coefficients, the node's
    messages and the whole output."""
    data = np.asarray(data, dtype=float)
    path = os.path.join(tmp, f"f{len(made)}.bin")
    made.append(path)
    data.astype(">f8").tofile(path)
    p = data.shape[1]
    lines = ["load $BASE", "new pipe DQKPipeline", "new lm DQKProcLm", "new buf DQKBackingFileBuf",
             f'set buf backing.file.name "{path}"', f"set buf backing.file.total.rows {len(data)}",
             f"set buf num.columns {p}", f"set lm num.rows {chunk}", "set lm inbuf buf", "set pipe add.proc lm",
             "set pipe add.buf buf", before, "set pipe init", between, "set pipe execute 0", after,
             "set lm calculate.results", "get lm num.results"]
    lines += [f"get lm result {i}" for i in range(p)]
    lines.append("messages lm")
    out = dqk.run("\n".join(lines) + "\n")
    coef = [float(l.split()[-1]) for l in out.splitlines() if l.startswith("lm result ")]
    return np.array(coef), [l for l in out.splitlines() if l.startswith("lm message")], out


def oracle(data):
    data = np.asarray(data, dtype=float)
    X = sm.add_constant(data[:, 1:], has_constant="add")
    ols = sm.OLS(data[:, 0], X).fit().params
    lst = np.linalg.lstsq(X, data[:, 0], rcond=None)[0]
    assert np.allclose(ols, lst, rtol=1e-10, atol=1e-12)
    return ols


def near(a, b, tol=1e-9):
    return a.shape == b.shape and bool(np.all(np.abs(a - b) <= tol * np.maximum(1.0, np.abs(b))))


small = [(1, 1), (3, 2), (5, 3), (7, 4)]
for chunk in (1000, 2, 1):
    coef, msgs, out = fit(small, chunk)
    expect(f"(1,1), (3,2), (5,3), (7,4) in chunks of {chunk}: -1 and 2",
           near(coef, np.array([-1.0, 2.0]), 1e-13) and "lm num.results = int 2" in out and not msgs, out)

out = dqk.run(f"""load $BASE
new lm DQKProcLm
get lm num.results
get lm result 0
set lm calculate.results
get lm result 3
""")
expect("before any chunk: no results, 0.0", out == "lm num.results = int 0\nlm result 0 = double 0\n"
       "lm result 3 = double 0\n", out)
coef, msgs, out = fit(small, 1000, after="get lm result 2\nget lm result -1\n")
expect("an index outside the coefficients answers 0.0",
       "lm result 2 = double 0\nlm result -1 = double 0\n" in out, out)
coef, msgs, out = fit([(2,), (4,), (9,)], 2)
expect("one column fits the mean", near(coef, np.array([5.0]), 1e-14), out)
coef, msgs, out = fit([(1, 1), (3, 2), (float("nan"), 3), (7, 4)], 2)
expect("an NA makes the coefficients NaN", coef.size == 2 and all(math.isnan(c) for c in coef), out)

rng = np.random.default_rng(85)
n = 3000
X = rng.normal(size=(n, 3)) * [1.0, 10.0, 0.1] + [0.0, 5.0, -2.0]
y = 1.5 + X @ [2.0, -0.25, 7.0] + rng.normal(scale=0.5, size=n)
data = np.column_stack([y, X])
want = oracle(data)
for chunk in (1000, 7, 3, 1):
    coef, msgs, out = fit(data, chunk)
    expect(f"random data in chunks of {chunk}: statsmodels' coefficients (relative 1e-9)",
           near(coef, want) and not msgs, (coef, want, msgs))

# A predictor constant over the first chunk only: the chunks that follow
# still fit every column.
early = data.copy()
early[:500, 1] = 5.0
coef, msgs, out = fit(early, 500)
expect("a predictor constant in the first chunk only: every coefficient as the oracle's",
       near(coef, oracle(early)) and not msgs, (coef, oracle(early), msgs))

# A predictor constant throughout cannot be fitted.
flat = data.copy()
flat[:, 2] = 3.0
coef, msgs, out = fit(flat, 1000)
expect("a constant predictor: NaN coefficients and \"rank deficient\"",
       coef.size == 4 and all(math.isnan(c) for c in coef)
       and msgs == ['lm message 0 [error] "rank deficient"'], out)

# Chunks raised after init, and a second run after init.
coef, msgs, out = fit(data, 2, between="set lm num.rows 1000\n")
expect("num.rows raised after init: the arrays follow and the fit is right", near(coef, want) and not msgs,
       (coef, want, msgs))
coef, msgs, out = fit(data, 1000, after="set pipe init\nset pipe execute 0\n")
expect("a second run after init fits afresh", near(coef, want) and not msgs, (coef, want, msgs))

# A predictor beyond about 1e154 and predictors that are multiples of each
# other at a large scale.  Before, the first got the coefficient 0 (the
# reflection's alpha * v overflowed, so it was never applied) and the fit of
# the others without it; the second gave coefficients of -2.3e5 and 1.1e5
# without a word, the pivot left by rounding being above the absolute bound.
for scale in (1e160, 1e200, 1e300):
    big = data.copy()
    big[:, 1] *= scale
    coef, msgs, out = fit(big, 1000)
    expect(f"a predictor at {scale:g}: statsmodels' coefficients of the unscaled fit",
           near(coef * [1, scale, 1, 1], want) and not msgs, (coef, want, msgs))
for name, col in (("2 x1 at 1e8", 2e8 * data[:, 1]), ("x1 + x2 at 1e8", 1e8 * (data[:, 1] + data[:, 2])),
                  ("x1 - 1e7", data[:, 1] - 1e7)):
    dep = data.copy()
    dep[:, 1] *= 1e8 if name != "x1 - 1e7" else 1.0
    dep[:, 2] *= 1e8 if name != "x1 - 1e7" else 1.0
    dep[:, 3] = col
    coef, msgs, out = fit(dep, 700)
    expect(f"predictors {name} of the others: NaN coefficients and \"rank deficient\"",
           coef.size == 4 and all(math.isnan(c) for c in coef)
           and msgs == ['lm message 0 [error] "rank deficient"'], (coef, msgs))
# Far from dependent: a predictor of 1e9 plus noise is fitted.
far = data.copy()
far[:, 1] += 1e9
coef, msgs, out = fit(far, 1000)
expect("a predictor of 1e9 plus noise is no dependent column",
       not msgs and near(coef[1:], want[1:], 1e-6), (coef, msgs))

for p in made:
    os.unlink(p)
os.rmdir(tmp)
raise SystemExit(1 if failures else 0)
