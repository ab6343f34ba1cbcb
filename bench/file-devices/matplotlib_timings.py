# Reference timings for the file-devices benchmark: matplotlib with the Agg
# backend saving PDF, a 10^6-point line (with and without path
# simplification) and 10^6 open circles, the same data as the engine's
# session.  Prints "name seconds" lines, the best of three runs each, timed
# in this process (imports and the data excluded).
import atexit
import shutil
import sys
import tempfile
import time

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

n = 10**6
x = np.linspace(0, 1, n)
y = 0.5 + 0.4 * np.sin(x * 60)
out = tempfile.mkdtemp(prefix="vorel-mpl-")
atexit.register(shutil.rmtree, out, True)  # the drawings go with the run


def best(f, rounds=3):
    b = float("inf")
    for _ in range(rounds):
        t = time.perf_counter()
        f()
        b = min(b, time.perf_counter() - t)
    return b


def line(simplify):
    def f():
        matplotlib.rcParams["path.simplify"] = simplify
        fig, ax = plt.subplots()
        ax.plot(x, y)
        fig.savefig(out + "/line.pdf")
        plt.close(fig)
    return f


def points():
    matplotlib.rcParams["path.simplify"] = True
    fig, ax = plt.subplots()
    ax.plot(x, y, "o", mfc="none")
    fig.savefig(out + "/points.pdf")
    plt.close(fig)


print("mpl_line_simplified %.6f" % best(line(True)))
print("mpl_line_unsimplified %.6f" % best(line(False)))
print("mpl_points %.6f" % best(points, 1 if "--quick" in sys.argv else 3))
sys.stdout.flush()
