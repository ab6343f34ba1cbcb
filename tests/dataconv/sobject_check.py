"""The engine's object files (input and output code 17).  Objects that Vorel
assigns into a database, and files from the independent object-file writer
of the object database tests (old header in both byte orders, the new
header's versions, widths and byte orders), read with every value and NA as
missing; a data frame we write is loaded by Vorel with every value and NA.
Usage: sobject_check.py DCVCONV"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

DCVCONV = sys.argv[1]
BUILD = os.path.dirname(os.path.abspath(DCVCONV))
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "engine", "core", "databases"))
import sobj  # noqa: E402

tmp = tempfile.mkdtemp()
failures = []


def check(label, got, want):
    ok = got == want
    print(("ok   " if ok else "FAIL ") + label + ("" if ok else f"  {got!r} != {want!r}"))
    if not ok:
        failures.append(label)


def convert_read(path, *opts):
    """(dictionary names, records) as dcvconv prints them; None for missing."""
    out = subprocess.run([DCVCONV, *opts, "17", path], capture_output=True, text=True).stdout
    names, rows = [], []
    for line in out.splitlines():
        f = line.split("\t")
        if f[0] == "dict":
            names.append(f[2])
        elif f[0] == "rec":
            rows.append([None if c.startswith("1:") else c[2:] for c in f[1:]])
        elif line.startswith("error"):
            return line, None
    return names, rows


def vorel(directory, text):
    env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=directory)
    p = subprocess.run([os.path.join(BUILD, "Vorel")], input=text, capture_output=True, text=True, cwd=directory,
                       env=env, timeout=120)
    return p.stdout + p.stderr


# --- Objects Vorel assigns -----------------------------------------------------------
work = os.path.join(tmp, "work")
os.makedirs(os.path.join(work, ".Data"))
vorel(work, """
df <- data.frame(x = c(1.5, NA, -3), n = c(1L, NA, 3L), s = c("a", "NA", "c d"), f = factor(c("lo", "hi", "lo")))
assign("df", df, where = 1)
assign("m", matrix(c(1L, -2L, 3L, 4L, NA, -6L), 3, 2), where = 1)
assign("fa", factor(c("u", "v", "u")), where = 1)
assign("vec", c(2.5, NA, Inf), where = 1)
assign("nv", c(a = 1.25, b = -2), where = 1)
""")
D = lambda name: os.path.join(work, ".Data", name)
check("vorel data frame", convert_read(D("df")),
      (["rownames", "x", "n", "s", "f"],
       [["1", "1.5", "1", "a", "2"], ["2", None, None, None, "1"], ["3", "-3", "3", "c d", "2"]]))
check("vorel data frame, factor as text", [r[4] for r in convert_read(D("df"), "-o", "91=1")[1]], ["lo", "hi", "lo"])
check("vorel matrix", convert_read(D("m")), (["COL0", "COL1"], [["1", "4"], ["-2", None], ["3", "-6"]]))
check("vorel factor", convert_read(D("fa")), (["COL_1"], [["1"], ["2"], ["1"]]))
check("vorel vector", convert_read(D("vec")), (["COL_1"], [["2.5"], [None], ["inf"]]))
check("vorel named vector", convert_read(D("nv")), (["rownames", "COL_1"], [["a", "1.25"], ["b", "-2"]]))

# --- Files of the independent writer ---------------------------------------------------
NA = sobj.INT_NA
for case, version, width, order in [("old", 0, 4, "<"), ("old-swapped", 0, 4, ">")]:
    p = os.path.join(tmp, case)
    open(p, "wb").write(sobj.Writer(version, width, order).file(sobj.Obj("", 2, [7, -7, NA])))
    check(f"{case}: integers, 4-byte longs", convert_read(p), (["COL_1"], [["7"], ["-7"], [None]]))


def frame(columns, nrow):
    """A data frame of (name, Obj) columns with character row names."""
    return sobj.Obj("data.frame", 21, children=[
        (".Data", sobj.Obj("list", 6, children=columns)),
        ("row.names", sobj.Obj("character", 5, [str(k + 1) for k in range(nrow)]))])


qnan = struct.unpack("<d", struct.pack("<Q", 0x7FF8000000000000))[0]
na_bits = struct.unpack("<d", struct.pack("<Q", NA))[0]
for version, width, order in [(3, 8, "<"), (3, 8, ">"), (2, 4, "<"), (1, 8, "<"), (1, 4, ">")]:
    big = 2 ** 40 if width == 8 else 2 ** 30
    obj = frame([
        ("when", sobj.Obj("timeDate", 6, children=[
            ("", sobj.Obj("list", 6, children=[("", sobj.Obj("integer", 2, [0, 1])),
                                                ("", sobj.Obj("integer", 2, [43200000, 0]))]))])),
        ("i", sobj.Obj("integer", 2, [big, NA])),
        ("d", sobj.Obj("numeric", 4, [math.inf, na_bits])),
        ("q", sobj.Obj("numeric", 4, [qnan, -0.5])),
        ("g", sobj.Obj("single", 3, [0.25, qnan]))], 2)
    p = os.path.join(tmp, f"v{version}-{width}{order}")
    open(p, "wb").write(sobj.Writer(version, width, order).file(obj))
    check(f"version {version}, {width}-byte longs, {'high' if order == '>' else 'low'} byte first",
          convert_read(p), (["rownames", "when", "i", "d", "q", "g"],
                            [["1", "21916.5", str(big), "inf", None, "0.25"], ["2", "21917", None, None, "-0.5", None]]))

# Columns longer than one read-ahead window (8192 doubles): every value, NA and
# NaN on both sides of the window's edge, texts and a matrix's cells too.
n = 20000
col = [k * 0.5 - 3 for k in range(n)]
for k in (8191, 8192, 16384, n - 1):
    col[k] = na_bits
col[8193] = qnan
col[5] = -math.inf
want_col = [None if k in (8191, 8192, 8193, 16384, n - 1) else ("-inf" if k == 5 else "%.17g" % col[k]) for k in range(n)]
for version, width, order in [(3, 8, "<"), (3, 8, ">"), (1, 4, ">")]:
    p = os.path.join(tmp, f"long-{version}-{width}{order}")
    open(p, "wb").write(sobj.Writer(version, width, order).file(
        frame([("a", sobj.Obj("numeric", 4, col)), ("b", sobj.Obj("numeric", 4, col[::-1])),
               ("s", sobj.Obj("character", 5, ["NA" if k % 7 == 0 else "t%d" % k for k in range(n)]))], n)))
    names, rows = convert_read(p)
    got = [[float(c) if c not in (None, "-inf") else c for c in r[1:3]] for r in rows]
    check(f"long columns, version {version}, {width}-byte longs, {order}",
          (names, [r[0] for r in rows] == [str(k + 1) for k in range(n)], got,
           [r[3] for r in rows]),
          (["rownames", "a", "b", "s"], True,
           [[float(a) if a not in (None, "-inf") else a, float(b) if b not in (None, "-inf") else b]
            for a, b in zip(want_col, want_col[::-1])],
           [None if k % 7 == 0 else "t%d" % k for k in range(n)]))
    m = sobj.Obj("matrix", 21, children=[(".Data", sobj.Obj("numeric", 4, col)), (".Dim", sobj.Obj("integer", 2, [n // 2, 2]))])
    open(p, "wb").write(sobj.Writer(version, width, order).file(m))
    rows = convert_read(p)[1]
    check(f"long matrix, version {version}, {width}-byte longs, {order}",
          [[None if c is None else float(c) if c != "-inf" else c for c in r] for r in rows],
          [[None if a is None else float(a) if a != "-inf" else a, None if b is None else float(b) if b != "-inf" else b]
           for a, b in zip(want_col[:n // 2], want_col[n // 2:])])

# A wide matrix (2 rows, 8000 columns of doubles): every cell, and the
# read-ahead windows bounded by the rows and a budget over all columns (a
# window of 8192 rows for each column took 390 MB for this 128 KB file).
nc = 8000
p = os.path.join(tmp, "wide")
open(p, "wb").write(sobj.Writer(3, 8, "<").file(sobj.Obj("matrix", 21, children=[
    (".Data", sobj.Obj("numeric", 4, [c * 0.25 + r for c in range(nc) for r in range(2)])),
    (".Dim", sobj.Obj("integer", 2, [2, nc]))])))
probe = subprocess.run([sys.executable, "-c", (
    "import resource, subprocess, sys\n"
    "p = subprocess.run(sys.argv[1:], capture_output=True, text=True)\n"
    "rows = [l.split('\\t')[1:] for l in p.stdout.splitlines() if l.startswith('rec')]\n"
    "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)\n"
    "print(rows == [['0:%.17g' % (c * 0.25 + r) for c in range(NC)] for r in range(2)])\n").replace("NC", str(nc)),
    DCVCONV, "17", p], capture_output=True, text=True).stdout.split()
check("wide matrix: every cell", probe[1:], ["True"])
check("wide matrix: memory under 200 MB", int(probe[0]) < 200, True)

# Texts of every length from 0 to 40 and "NA" (the empty one and "NA" missing),
# each copied whole into its slot.
texts = ["abcdefghijklmnopqrstuvwxyz0123456789ABCD"[:k] for k in range(41)] + ["NA", "N", "NAN"]
p = os.path.join(tmp, "texts")
open(p, "wb").write(sobj.Writer(3, 8, "<").file(frame([("s", sobj.Obj("character", 5, texts))], len(texts))))
check("texts of every length", [r[1] for r in convert_read(p)[1]], [None if t in ("", "NA") else t for t in texts])

bad = os.path.join(tmp, "bad")
open(bad, "wb").write(b"\0S junk\x01" + b"\0" * 16)
check("not an object file", convert_read(bad)[0].startswith("error"), True)
# Parts whose lengths or offsets lie beyond the file are refused.
p = os.path.join(tmp, "v3")
good = sobj.Writer(3, 8, "<").file(frame([("i", sobj.Obj("integer", 2, [1, 2]))], 2))
open(p, "wb").write(good[:len(good) - 9])
check("a cut file is refused", convert_read(p)[0].startswith("error") or convert_read(p)[1] != [["1", "1"], ["2", "2"]],
      True)

# --- A data frame we write, loaded by Vorel ---------------------------------------------
csv = os.path.join(tmp, "w.csv")
open(csv, "w").write("rownames,Xval,Count,label\nr1,1.5,1,a\nr2,,,\nr3,-2,3,c\n")
out_dir = os.path.join(tmp, "out", ".Data")
os.makedirs(out_dir)
target = os.path.join(out_dir, "frame")
subprocess.run([DCVCONV, "-x", f"17:{target}", "18", csv], capture_output=True, text=True)
head = open(target, "rb").read(42)
check("written: header, mode, parts, names", head, b"\0S data\x01" + struct.pack("<iii", 21, 3, 22) +
      b".Data\0row.names\0class\0")
got = vorel(work, f"""attach("{out_dir}")
x <- get("frame")
print(names(x))
print(x$xval)
print(x$count)
print(x$label)
""")
check("written: Vorel loads it", [l for l in got.splitlines() if l.startswith("[1]")],
      ['[1] "xval"  "count" "label"', "[1]  1.5   NA -2.0", "[1]  1 NA  3", '[1] "a" ""  "c"'])
check("written: read back", convert_read(target),
      (["rownames", "xval", "count", "label"], [["r1", "1.5", "1", "a"], ["r2", None, None, None],
                                                ["r3", "-2", "3", "c"]]))

shutil.rmtree(tmp, ignore_errors=True)
sys.exit(1 if failures else 0)
