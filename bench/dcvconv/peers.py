#!/usr/bin/python3
# The outside side of bench/dcvconv, one job a process so that its maximum
# resident size is its own:
#     peers.py make DIR N          the fixtures of N rows in DIR (pandas,
#                                  scipy; ReadStat is run by the bench)
#     peers.py read FORMAT PATH    reads the file into memory
#     peers.py write FORMAT PATH N writes the table of N rows from memory
# XLS files are read with xlrd, written with pandas' xlwt engine.
# A read or a write prints "t <seconds> n <rows>", the seconds of the job
# alone (every import, SciPy's and xlrd's too, and the table's making left
# out).  The table: N rows of
# eight numbers X1..X8, ((i * 7919 + j * 104729) mod 1000003) / 1000 - 500
# for row i and column j (from 0), and two strings, S1 "id" and the row
# number in seven digits, S2 one of five words; the MAT-file holds the
# eight numbers as one matrix.
import os
import sys
import time
import warnings

warnings.simplefilter("ignore")
import numpy as np
import pandas as pd

WORDS = ["alpha", "beta", "gamma", "delta", "epsilon"]


def table(n):
    i = np.arange(n, dtype=np.int64)
    d = {f"X{j + 1}": ((i * 7919 + j * 104729) % 1000003) / 1000.0 - 500 for j in range(8)}
    d["S1"] = ["id%07d" % k for k in range(n)]
    d["S2"] = [WORDS[k % 5] for k in range(n)]
    return pd.DataFrame(d)


def matrix(n):
    i = np.arange(n, dtype=np.int64)[:, None]
    j = np.arange(8, dtype=np.int64)[None, :]
    return ((i * 7919 + j * 104729) % 1000003) / 1000.0 - 500


def read(fmt, path):
    if fmt == "csv":
        return len(pd.read_csv(path))
    if fmt == "dta":
        return len(pd.read_stata(path))
    if fmt == "xpt":
        return len(pd.read_sas(path, format="xport"))
    if fmt == "sas7bdat":
        return len(pd.read_sas(path, format="sas7bdat"))
    if fmt == "xlsx":
        return len(pd.read_excel(path, engine="openpyxl"))
    if fmt == "xls":
        # Debian's xlrd (1.2) is older than pandas reads with: xlrd itself,
        # every column's values into memory.
        import xlrd
        sheet = xlrd.open_workbook(path).sheet_by_index(0)
        columns = [sheet.col_values(j, 1) for j in range(sheet.ncols)]
        return len(columns[0]) if columns else 0
    if fmt == "mat":
        import scipy.io as sio
        return sio.loadmat(path)["a"].shape[0]
    raise SystemExit("no reader for " + fmt)


def write(fmt, path, n):
    if fmt == "mat":
        import scipy.io as sio
        a = matrix(n)
        t0 = time.perf_counter()
        sio.savemat(path, {"a": a})
        return time.perf_counter() - t0
    f = table(n)
    t0 = time.perf_counter()
    if fmt == "csv":
        f.to_csv(path, index=False)
    elif fmt == "dta":
        f.to_stata(path, write_index=False, version=114)
    elif fmt == "xlsx":
        f.to_excel(path, index=False, engine="openpyxl")
    elif fmt == "xls":
        f.to_excel(path, index=False, engine="xlwt")
    else:
        raise SystemExit("no writer for " + fmt)
    return time.perf_counter() - t0


def make(d, n):
    f = table(n)
    f.to_csv(os.path.join(d, "t.csv"), index=False)
    f.to_stata(os.path.join(d, "t.dta"), write_index=False, version=114)
    if n <= 100000:
        f.to_excel(os.path.join(d, "t.xlsx"), index=False, engine="openpyxl")
    if n <= 65000:
        f.to_excel(os.path.join(d, "t.xls"), index=False, engine="xlwt")
    import scipy.io as sio
    sio.savemat(os.path.join(d, "t.mat"), {"a": matrix(n)})


if __name__ == "__main__":
    what = sys.argv[1]
    if what == "make":
        make(sys.argv[2], int(sys.argv[3]))
    elif what == "read":
        # The readers' modules imported before the timer, as pandas is.
        if sys.argv[2] == "mat":
            import scipy.io
        elif sys.argv[2] == "xls":
            import xlrd
        t0 = time.perf_counter()
        rows = read(sys.argv[2], sys.argv[3])
        print("t", time.perf_counter() - t0, "n", rows)
    elif what == "write":
        n = int(sys.argv[4])
        print("t", write(sys.argv[2], sys.argv[3], n), "n", n)
