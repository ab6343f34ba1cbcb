# Reference timings for the plot-types benchmark: matplotlib with the Agg
# backend saving PostScript, 10^4 hatched bars and 10^5 circles (a scatter
# of the same centres and radii as the engine's session).  Prints "name
# seconds" lines, the best of three runs each, timed in this process
# (imports and the data excluded).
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
rng = np.random.default_rng(1)
heights = rng.uniform(0.1, 1.1, 10**4)
cx, cy, cr = rng.uniform(0, 1, 10**5), rng.uniform(0, 1, 10**5), rng.uniform(0, 1, 10**5)


def best(f, rounds=3):
    b = float("inf")
    for _ in range(rounds):
        t = time.perf_counter()
        f()
        b = min(b, time.perf_counter() - t)
    return b


def bars():
    fig, ax = plt.subplots()
    ax.bar(np.arange(len(heights)), heights, fill=False, hatch="//")
    fig.savefig(out + "/bars.ps")
    plt.close(fig)


def circles():
    fig, ax = plt.subplots()
    # marker areas in points^2: the largest radius 0.05 inch, as in the session
    ax.scatter(cx, cy, s=(cr / cr.max() * 0.05 * 72) ** 2 * np.pi, facecolors="none", edgecolors="k")
    fig.savefig(out + "/circles.ps")
    plt.close(fig)


print("mpl_bars %.6f" % best(bars))
print("mpl_circles %.6f" % best(circles))
