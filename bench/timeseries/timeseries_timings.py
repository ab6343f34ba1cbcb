"""Python sides of the time-series benchmarks (Debian's /usr/bin/python3):
numpy.fft.fft on the same lengths and data as the C++ side, statsmodels'
SARIMAX log-likelihood of a (1,1,1)x(1,1,1)12 model on 10^5 points, and
statsmodels' STL with the same spans, degrees, jumps and iterations.

    timeseries_timings.py [N [NAME ...]]   the best of N runs of each job named
    timeseries_timings.py --serve          one run per name read (../common/peer.py)
"""
import os
import sys

for _v in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_v] = "1"

import numpy as np  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer  # noqa: E402


def series(n):
    # the series of the C++ side, from the same linear congruential generator
    state = 2468
    x = np.empty(n)
    level = 0.0
    for t in range(n):
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        u1 = ((state >> 11) / float(1 << 53)) - 0.5
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        u2 = ((state >> 11) / float(1 << 53)) - 0.5
        level += 0.1 * u1
        x[t] = level + 2 * np.sin(2 * 3.141592653589793 * t / 12) + u2
    return x


def fft_job(n):
    # as many transforms a run as the C++ side times a sample (about 2^20
    # values in all); it divides the time by their number
    t = np.arange(1, n + 1)
    z = (np.sin(0.7 * t) + 0.3 * np.cos(2.1 * t)) + 1j * np.cos(1.3 * t)
    per = max(1, (1 << 20) // n)

    def job():
        for _ in range(per):
            np.fft.fft(z)
    return job


jobs = {name: fft_job(n) for name, n in (("fft_2_16", 1 << 16), ("fft_2_20", 1 << 20), ("fft_3_10", 59049),
                                         ("fft_209_2_10", 209 * 1024))}
x = series(100000)
try:
    from statsmodels.tsa.statespace.sarimax import SARIMAX
    mod = SARIMAX(x, order=(1, 1, 1), seasonal_order=(1, 1, 1, 12), trend="n")
    params = np.array([0.5, -0.3, 0.4, -0.2, 1.0])
    jobs["arimalik_m0"] = jobs["arimalik_m1"] = lambda: mod.loglike(params)
except ImportError:
    pass
try:
    from statsmodels.tsa.seasonal import STL
    jobs["stl_1e5"] = lambda: STL(x, period=12, seasonal=7, trend=23, low_pass=13, seasonal_deg=1, trend_deg=1,
                                  low_pass_deg=1, robust=False).fit(inner_iter=2, outer_iter=0)
except ImportError:
    pass
args = peer.argv()
peer.serve(jobs, int(args[0]) if args else 3, args[1:])
