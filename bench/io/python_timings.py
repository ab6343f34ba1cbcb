#!/usr/bin/python3
# Python timings of the input/output benchmarks over the files io_bench
# made in the directory given, best of N runs, one line per operation:
# "<name> <seconds>".
import csv, os, subprocess, sys, time
import numpy as np

d = sys.argv[1]
reps = int(sys.argv[2]) if len(sys.argv) > 2 else 3


def best(f):
    t = 1e300
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def one_column():
    with open(os.path.join(d, "one.txt")) as f:
        return [float(x) for x in f.read().split()]


def five_columns():
    with open(os.path.join(d, "five.csv"), newline="") as f:
        return [[float(x) for x in row] for row in csv.reader(f)]


print("scan1", best(one_column))
print("scan5", best(five_columns))
print("readBin", best(lambda: np.fromfile(os.path.join(d, "doubles.bin"), dtype="<f8")))


# The first read of a fresh process (its memory is new to the process and
# cleared by the kernel at first use, as it is for a fresh session): the
# best of N processes, each timing its one call.
def first_read():
    prog = ("import time, numpy as np\nt0 = time.perf_counter()\n"
            "np.fromfile(%r, dtype='<f8')\nprint(time.perf_counter() - t0)\n" % os.path.join(d, "doubles.bin"))
    return min(float(subprocess.run([sys.executable, "-c", prog], capture_output=True, text=True,
                                    check=True).stdout) for _ in range(reps))


print("readBin_first", first_read())
print("cat", best(lambda: subprocess.run("cat big.txt > cat_out.txt", shell=True, cwd=d, check=True)))
