# NumPy timings of the subscripting cases of bench/subscript, best of five,
# printed as "name seconds" lines.  Run with Debian's /usr/bin/python3.
import timeit
import numpy as np

rng = np.random.default_rng(1)
x = rng.standard_normal(10_000_000)
i = rng.integers(0, 10_000_000, 1_000_000)
m = np.asfortranarray(rng.standard_normal((2000, 2000)))
y = x.copy()

def best(f):
    return min(timeit.repeat(f, number=1, repeat=5))

print("index", best(lambda: x[i]))
print("logical", best(lambda: x[x > 0]))
def assign():
    y[i] = 0
print("assign", best(assign))
# One column is a few microseconds: time a thousand and report one.
print("column", min(timeit.repeat(lambda: m[:, 1000].copy(), number=1000, repeat=5)) / 1000)
