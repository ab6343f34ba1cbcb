# Reference timings for the graphics-library benchmark: matplotlib with the
# Agg backend saving PostScript, 10^6 points as open circles, in one colour
# (markers of one line) and in two colours taken in turn (a scatter with a
# colour per point).  Prints "name seconds" lines, the best of two runs each,
# timed in this process (imports and the data excluded).
import atexit
import shutil
import tempfile
import time

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

out = tempfile.mkdtemp(prefix="vorel-mpl-")
atexit.register(shutil.rmtree, out, True)  # the drawings go with the run
n = 10**6
rng = np.random.default_rng(1)
x, y = rng.uniform(0, 1, n), rng.uniform(0, 1, n)
two = np.array(["red", "blue"])[np.arange(n) % 2]


def best(f, rounds=2):
    b = float("inf")
    for _ in range(rounds):
        t = time.perf_counter()
        f()
        b = min(b, time.perf_counter() - t)
    return b


def scalar():
    fig, ax = plt.subplots()
    ax.plot(x, y, "o", mfc="none", color="k")
    fig.savefig(out + "/scalar.ps")
    plt.close(fig)


def colours():
    fig, ax = plt.subplots()
    ax.scatter(x, y, facecolors="none", edgecolors=two)
    fig.savefig(out + "/colours.ps")
    plt.close(fig)


print("mpl_scalar %.6f" % best(scalar))
print("mpl_colours %.6f" % best(colours))
