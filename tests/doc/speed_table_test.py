#!/usr/bin/python3
"""scripts/speed-table: the rows it takes from each shape of bench output,
the date and load of each run, and that a run replaces only its own table.
    speed_table_test.py SCRIPT"""
import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]
failures = []

LOG1 = """\
### bench alpha 2026-01-02T03:04Z load 1.50
arithmetic (best of 5; ratio = ours / NumPy, goal <= 1.2)
  x + y                    0.0091 s   NumPy   0.0164 s   ratio 0.56
row           Vorel (s)  NumPy (s)    ratio   spread   (peer)
rnorm            0.0869     0.1190     0.73      22%      14%
  (a note inside the table)
runif            0.0272     0.0433     0.63       3%       2%
program                                   S (s) Python (s)    ratio   spread (Python)
1e6 calls of function(x) x                0.025      0.062     0.40      51%      58%
### end alpha 2026-01-02T03:05Z load 2.25 status 0
### bench beta 2026-01-02T03:06Z load 2.25
SAS 7 data set  ratio dcv/readstat: write 0.38, read 0.57
numpy np.empty(10): 210.1 ns per array; ratio numpy/alcvec 4.0
speed-up over pandas: xlsx write 10.0x
  statsmodels GLM fit        0.0303 s   ratio method 0 0.52, method 4 1.64
nothing measured against a peer here
  x[x > 0] on 1e7 doubles                       Vorel 2.214e-02  NumPy 5.882e-02  ratio 0.38
  nlminb, Rosenbrock, 200 variables           0.194 s  (f, g evaluations 1173 759)
    SciPy minimize L-BFGS-B                   0.003 s  ratio 56.18
    compiled driver alone                     0.091 s  ratio 26.27  (727 iterations)
  dqrls 10000x200 (least squares)        0.089 s   NumPy lstsq_qr        0.732 s   ratio 0.12
                                         0.089 s   NumPy lstsq_gelsd     0.386 s   ratio 0.23
### end beta 2026-01-02T03:07Z load 3.00 status 1
"""
LOG2 = """\
### bench beta 2026-02-03T04:05Z load 0.50
  a row      0.5 s   peer   1.0 s   ratio 0.50
### end beta 2026-02-03T04:06Z load 0.75 status 0
"""

with tempfile.TemporaryDirectory() as d:
    log1, log2, speed = (os.path.join(d, n) for n in ("1.log", "2.log", "speed.md"))
    for path, text in ((log1, LOG1), (log2, LOG2)):
        with open(path, "w") as f:
            f.write(text)
    with open(speed, "w") as f:
        f.write("# Speed\n\nWritten by hand.\n\n<!-- speed tables -->\n<!-- end of speed tables -->\n\nNotes.\n")

    def run(log):
        p = subprocess.run([SCRIPT, log, speed], capture_output=True, text=True)
        if p.returncode != 0:
            failures.append("exit %d: %s" % (p.returncode, p.stderr))
        return open(speed).read()

    first = run(log1)
    for want in ["Run of 2026-01-02 03:04 UTC, load average 1.50 at the start and 2.25 at the end.",
                 "| x + y | NumPy | 0.56 |", "| rnorm | NumPy | 0.73 |", "| runif | NumPy | 0.63 |",
                 "| 1e6 calls of function(x) x | Python | 0.40 |",
                 "; the program ended with status 1.",
                 "| SAS 7 data set: write | readstat | 0.38 |", "| SAS 7 data set: read | readstat | 0.57 |",
                 "| numpy np.empty(10) | numpy | 0.25 (numpy/alcvec 4.0) |",
                 "| xlsx write | pandas | 0.10 (10.0x as fast) |",
                 "| nlminb, Rosenbrock, 200 variables | SciPy minimize L-BFGS-B | 56.18 |",
                 "| nlminb, Rosenbrock, 200 variables | compiled driver alone | 26.27 |",
                 "| dqrls 10000x200 (least squares) | NumPy lstsq_gelsd | 0.23 |",
                 "| method 0 | statsmodels GLM fit | 0.52 |", "| x[x > 0] on 1e7 doubles | NumPy | 0.38 |", "| method 4 | statsmodels GLM fit | 1.64 |",
                 "Written by hand.", "Notes."]:
        if want not in first:
            failures.append("missing: " + want)
    for unwanted in ["goal <= 1.2", "22%", "nothing measured"]:
        if unwanted in first:
            failures.append("a row that is not one: " + unwanted)
    if run(log1) != first:
        failures.append("a second run of the same log changes the file")
    second = run(log2)
    if "| a row | peer | 0.50 |" not in second or "| SAS 7 data set: write" in second:
        failures.append("the second run of beta does not replace its table")
    if "| rnorm | NumPy | 0.73 |" not in second:
        failures.append("the table of alpha was lost")
    if second.index("<!-- bench alpha -->") > second.index("<!-- bench beta -->"):
        failures.append("tables out of order")
    p = subprocess.run([SCRIPT, speed, speed], capture_output=True, text=True)
    if p.returncode == 0:
        failures.append("a log without runs is accepted")

for f in failures:
    print("FAIL", f)
print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
