#!/usr/bin/python3
# Reference timings of the input/output benchmarks over the files io_bench
# made in the directory given:
#
#     python_timings.py DIR N [NAME ...]
#
# prints "<name> <seconds>" for each name asked (all when none is), the
# best of N runs.  io_bench asks for one name at a time, between its own
# rounds, so that the two sides meet the machine in the same state.
#   scan1, scan5   Python reading the numbers of one.txt (float over the
#                  split text) and of five.csv (csv.reader, float)
#   readBin_first  numpy.fromfile of doubles.bin in a fresh process, timed
#                  in that process (its memory new, as in a fresh session)
#   readBin        numpy.fromfile after a first read in the same process
#   cat            one `cat big.txt > cat_out.txt` (the reference of the
#                  line read through a file, which writes no file)
#   cat_read_pipe  one `cat big.txt | cat > /dev/null` (the reference of
#                  the line read through a pipe from cat: the same pipe,
#                  read by a second cat that writes nothing)
#   cat_file20     twenty `cat out.txt > cat_out.txt` back to back, a
#                  twentieth of the time
#   cat_pipe20     twenty `cat out2.txt | cat > cat_out.txt` back to back,
#                  a twentieth of the time
# The last two copy what the engine's writes wrote (out.txt through a file,
# out2.txt through a pipe), as the writes are timed: twenty in a row, so
# that both sides pay the same for truncating a file the kernel is still
# writing back.
import csv, os, subprocess, sys, time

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


def read_bin():
    import numpy as np
    path = os.path.join(d, "doubles.bin")
    np.fromfile(path, dtype="<f8")
    return best(lambda: np.fromfile(path, dtype="<f8"))


def first_read():
    prog = ("import time, numpy as np\nt0 = time.perf_counter()\n"
            "np.fromfile(%r, dtype='<f8')\nprint(time.perf_counter() - t0)\n" % os.path.join(d, "doubles.bin"))
    return min(float(subprocess.run([sys.executable, "-c", prog], capture_output=True, text=True,
                                    check=True).stdout) for _ in range(reps))


def shell(command, copies=1):
    return lambda: best(lambda: subprocess.run(command, shell=True, cwd=d, check=True)) / copies


twenty = "for i in $(seq 20); do %s; done"
timings = {
    "scan1": lambda: best(one_column),
    "scan5": lambda: best(five_columns),
    "readBin_first": first_read,
    "readBin": read_bin,
    "cat": shell("cat big.txt > cat_out.txt"),
    "cat_read_pipe": shell("cat big.txt | cat > /dev/null"),
    "cat_file20": shell(twenty % "cat out.txt > cat_out.txt", 20),
    "cat_pipe20": shell(twenty % "cat out2.txt | cat > cat_out.txt", 20),
}
for name in sys.argv[3:] or list(timings):
    print(name, timings[name]())
    sys.stdout.flush()
