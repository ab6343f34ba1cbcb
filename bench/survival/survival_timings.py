#!/usr/bin/python3
"""Times statsmodels' Cox fit (PHReg) and Kaplan-Meier curve (SurvfuncRight)
on the data the survival benchmark wrote into the directory given as the
first argument (raw little-endian doubles, one file per array).

Prints one line per measurement: "<name> <seconds>"."""
import os
import sys
import time

import numpy as np
from statsmodels.duration.hazard_regression import PHReg
from statsmodels.duration.survfunc import SurvfuncRight


def load(d, name, p=None):
    a = np.fromfile(os.path.join(d, name), dtype="<f8")
    return a if p is None else a.reshape((p, -1)).T


def timed(f):
    t0 = time.perf_counter()
    f()
    return time.perf_counter() - t0


def main():
    d = sys.argv[1]
    p = int(sys.argv[2])
    time_ = load(d, "time")
    status = load(d, "status")
    x = load(d, "x", p)
    strata = load(d, "strata")
    print("phreg", timed(lambda: PHReg(time_, x, status=status, ties="breslow").fit()))
    sys.stdout.flush()
    print("phreg_strata",
          timed(lambda: PHReg(time_, x, status=status, strata=strata, ties="breslow").fit()))
    sys.stdout.flush()
    start = load(d, "start")
    stop = load(d, "stop")
    event = load(d, "event")
    print("phreg_entry",
          timed(lambda: PHReg(stop, x, status=event, entry=start, ties="breslow").fit()))
    sys.stdout.flush()
    print("survfunc", timed(lambda: SurvfuncRight(time_, status)))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
