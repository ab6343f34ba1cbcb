# Prints an S transcript of random approx() calls (linear and constant
# with f = 0, 1, 0.5, 0.3; rules 1, 2 and 3; tied, unsorted and sorted
# abscissae; points at, between and beyond the knots, sorted runs of up to
# 200 points) whose results are compared with identical() to the values of
# a model of the interpolation (the same operations in float64), itself
# checked against NumPy's interp where their rules agree (distinct knots,
# linear, rules 1 and 2) to 1e-12; with --expect, the output of a correct
# session.  Model values are written with 17 significant digits.
#   /usr/bin/python3 approx_model.py SEED CASES > x.S
import math, random, sys
import numpy as np
np.seterr(all='ignore')
seed, ncases = int(sys.argv[1]), int(sys.argv[2])
expect = '--expect' in sys.argv
R = random.Random(seed)
def lit(v):
    if v is None: return 'NA'
    if math.isinf(v): return 'Inf' if v > 0 else '-Inf'
    if math.isnan(v): return 'NaN'
    return '%.17g' % v
def model(x, y, v, rule, method, f):
    o = sorted(range(len(x)), key=lambda k: x[k])  # order() keeps ties in place
    X = [np.float64(x[k]) for k in o]; Y = [np.float64(y[k]) for k in o]; n = len(X); v = np.float64(v)
    i = 0
    while i < n - 1 and v > X[i]: i += 1
    if v == X[i]: return float(Y[i])
    if i == 0:
        if rule == 1: return None
        if rule == 2: return float(Y[0])
        return float(Y[0] + (v - X[0]) * (Y[1] - Y[0]) / (X[1] - X[0]))
    if i == n - 1 and v > X[n - 1]:
        if rule == 1: return None
        if rule == 2: return float(Y[n - 1])
        return float(Y[n - 1] + (v - X[n - 1]) * (Y[n - 1] - Y[n - 2]) / (X[n - 1] - X[n - 2]))
    a = (v - X[i - 1]) / (X[i] - X[i - 1]) if method == 'linear' else np.float64(f)
    return float((1 - a) * Y[i - 1] + a * Y[i])
prog = []
for c in range(ncases):
    n = R.choice([1, 2, 3, 5, 10, 40])
    ties = R.random() < 0.3
    x = [R.choice([-3.5, 0.0, 1.0, 2.0, 2.5, 7.25, 10.0]) for _ in range(n)] if ties else [R.uniform(-100, 100) for _ in range(n)]
    y = [R.uniform(-10, 10) for _ in range(n)]
    xout = []
    for _ in range(R.choice([1, 5, 30])):
        k = R.random()
        if k < 0.3: xout.append(R.choice(x))
        elif k < 0.45: xout.append(min(x) - R.uniform(0, 50))
        elif k < 0.6: xout.append(max(x) + R.uniform(0, 50))
        else: xout.append(R.uniform(min(x), max(x)))
    if R.random() < 0.35:
        xout = sorted(xout + [R.uniform(min(x) - 5, max(x) + 5) for _ in range(R.choice([3, 4, 7, 200]))] + [R.choice(x) for _ in range(3)])
    x = [float(lit(v)) for v in x]; y = [float(lit(v)) for v in y]; xout = [float(lit(v)) for v in xout]
    distinct = len(set(x)) == len(x)
    rule = R.choice([1, 2] + ([3] if n >= 2 and distinct else []))
    method = R.choice(['linear', 'constant'])
    f = R.choice([0, 1, 0.5, 0.3]) if method == 'constant' else 0
    want = [model(x, y, v, rule, method, f) for v in xout]
    if method == 'linear' and distinct and rule in (1, 2) and n >= 2:
        o = np.argsort(x)
        ni = np.interp(xout, np.array(x)[o], np.array(y)[o], left=np.nan if rule == 1 else None, right=np.nan if rule == 1 else None)
        for a, b in zip(want, ni):
            assert (a is None and math.isnan(b)) or abs(a - b) <= 1e-12 * max(1, abs(b)), (a, b)
    prog.append('identical(approx(c(%s), c(%s), c(%s), method = "%s", rule = %d, f = %s)$y, as.double(c(%s)))' % (
        ', '.join(map(lit, x)), ', '.join(map(lit, y)), ', '.join(map(lit, xout)), method, rule, lit(f), ', '.join(map(lit, want))))
print('\n'.join('[1] TRUE' for _ in prog) if expect else '\n'.join(prog))
