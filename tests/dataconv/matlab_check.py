"""MAT-files (input and output code 29).  Files written by scipy.io.savemat
(version 4, version 5 compressed and not) read with every value of their
first variable; big-endian version 4 and 5 files are built here from the
published layout; our version 4 output reads in scipy.io.loadmat with every
value.  Usage: matlab_check.py DCVCONV"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np
import scipy.io as sio
import scipy.sparse as sp

DCVCONV = sys.argv[1]
tmp = tempfile.mkdtemp()
failures = []


def check(label, got, want):
    ok = got == want
    print(("ok   " if ok else "FAIL ") + label + ("" if ok else f"  {got!r} != {want!r}"))
    if not ok:
        failures.append(label)


def read(path):
    out = subprocess.run([DCVCONV, "29", path], capture_output=True, text=True).stdout
    names, rows = [], []
    for line in out.splitlines():
        f = line.split("\t")
        if line.startswith("error"):
            return line, None
        if f[0] == "dict":
            names.append(f[2])
        elif f[0] == "rec":
            rows.append([None if c.startswith("1:") else float(c[2:]) for c in f[1:]])
    return names, rows


def p(name):
    return os.path.join(tmp, name)


a = np.arange(15, dtype=float).reshape(5, 3)
a[1, 1] = np.nan
want_a = [[None if np.isnan(x) else float(x) for x in row] for row in a]
for name, kw in [("v5 compressed", dict(do_compression=True)), ("v5", {}), ("v4", dict(format="4"))]:
    path = p(name.replace(" ", "_") + ".mat")
    sio.savemat(path, {"a": a, "later": np.ones((2, 2))}, **kw)
    check(f"{name}: 5-by-3 doubles", read(path), (["col1", "col2", "col3"], want_a))

c = np.array([[1 + 2j, 3 - 1j], [0.5j, -2], [1, 2], [3, 4j]])
sio.savemat(p("cx.mat"), {"c": c})
check("v5 complex 4-by-2", read(p("cx.mat")),
      (["col1_r", "col1_i", "col2_r", "col2_i"],
       [[r[0].real, r[0].imag, r[1].real, r[1].imag] for r in c.tolist()]))
for name, arr, want in [("int16", np.array([[-3, 7]], dtype=np.int16), [[-3.0, 7.0]]),
                        ("uint16", np.array([[65533, 1]], dtype=np.uint16), [[65533.0, 1.0]]),
                        ("int64", np.array([[2 ** 40, -5]], dtype=np.int64), [[2.0 ** 40, -5.0]]),
                        ("uint64", np.array([[2 ** 63, 1]], dtype=np.uint64), [[2.0 ** 63, 1.0]]),
                        ("single", np.array([[0.25, np.nan]], dtype=np.float32), [[0.25, None]])]:
    sio.savemat(p(name + ".mat"), {"x": arr})
    check(f"v5 {name}", read(p(name + ".mat"))[1], want)
sio.savemat(p("a3.mat"), {"b": np.zeros((2, 2, 2))})
check("2-by-2-by-2 refused", read(p("a3.mat"))[0].startswith("error") and "two dimensional" in read(p("a3.mat"))[0],
      True)
sio.savemat(p("sp4.mat"), {"s": sp.csc_matrix(np.eye(3))}, format="4")
check("sparse version 4 refused", read(p("sp4.mat"))[0], "error dict -1 Unsupported Numeric Type (file: %s)" % p("sp4.mat"))

# Big-endian version 4: type word M=1 (big-endian IEEE), O=0, P=0, T=0.
v = np.array([[1.5, -2.0], [3.0, 4.25], [5.0, 6.0]])
be4 = struct.pack(">5i", 1000, 3, 2, 0, 2) + b"x\0" + v.T.astype(">f8").tobytes()
open(p("be4.mat"), "wb").write(be4)
check("big-endian version 4", read(p("be4.mat")), (["col1", "col2"], v.tolist()))


# Big-endian version 5, one element compressed.
def el(dtype, data):
    return struct.pack(">II", dtype, len(data)) + data + b"\0" * (-len(data) % 8)


arr = el(14, el(6, struct.pack(">II", 6, 0)) + el(5, struct.pack(">ii", 3, 2)) + el(1, b"m") +
         el(9, v.T.astype(">f8").tobytes()))
head = b"MATLAB 5.0 MAT-file".ljust(116) + b"\0" * 8 + struct.pack(">H", 0x0100) + b"MI"
open(p("be5.mat"), "wb").write(head + el(15, zlib.compress(arr)))
check("big-endian version 5, compressed", read(p("be5.mat")), (["col1", "col2"], v.tolist()))
# Data shorter than rows x columns x element size is refused.
short = el(14, el(6, struct.pack(">II", 6, 0)) + el(5, struct.pack(">ii", 3, 2)) + el(1, b"m") +
           el(9, v.T.astype(">f8").tobytes()[:40]))
open(p("short.mat"), "wb").write(head + short)
check("short data refused", read(p("short.mat"))[0].startswith("error"), True)

# Matrices larger than the first 64 KiB are read a window of rows at a time
# (8192 doubles), compressed ones inflated a block at a time: every value,
# NaN on both sides of a window's edge, in both byte orders.
big = np.arange(60000, dtype=float).reshape(3, 20000).T * 0.25 - 7
big[[8191, 8192, 16383], [0, 1, 2]] = np.nan
big[5, 0] = -np.inf
want_big = [[None if np.isnan(x) else float(x) for x in row] for row in big]
for name, kw in [("v5", {}), ("v5 compressed", dict(do_compression=True)), ("v4", dict(format="4"))]:
    path = p("big_" + name.replace(" ", "_") + ".mat")
    sio.savemat(path, {"big": big}, **kw)
    check(f"{name}: 20000-by-3 doubles", read(path), (["col1", "col2", "col3"], want_big))
    # -O reads the file twice (the types settled, then the rows written):
    # the second pass starts again at the first window.
    out = p("big_twice.csv")
    subprocess.run([DCVCONV, "-O", "1", "-x", "18:" + out, "29", path], capture_output=True, text=True)
    with open(out) as f:
        lines = f.read().splitlines()
    # (the delimited writer writes an infinity as missing, with a warning)
    got = [[None if c == "" else float(c) for c in line.split(",")] for line in lines[1:]]
    check(f"{name}: 20000-by-3 doubles read twice (-O)", got,
          [[None if x is not None and np.isinf(x) else x for x in row] for row in want_big])
re2 = big[:, :2]
im2 = (np.arange(40000).reshape(2, 20000).T % 1000 - 500).astype(np.int16)
want = [[None if np.isnan(r[0]) else float(r[0]), float(i[0]), None if np.isnan(r[1]) else float(r[1]), float(i[1])]
        for r, i in zip(re2, im2)]
for e, tag in ((">", b"MI"), ("<", b"IM")):
    def el_(dtype, data):
        return struct.pack(e + "II", dtype, len(data)) + data + b"\0" * (-len(data) % 8)
    arr = el_(14, el_(6, struct.pack(e + "II", 6 | 0x800, 0)) + el_(5, struct.pack(e + "ii", 20000, 2)) + el_(1, b"m") +
              el_(9, re2.T.astype(e + "f8").tobytes()) + el_(3, im2.T.astype(e + "i2").tobytes()))
    head_ = b"MATLAB 5.0 MAT-file".ljust(116) + b"\0" * 8 + struct.pack(e + "H", 0x0100) + tag
    open(p("bigc.mat"), "wb").write(head_ + arr)
    got = read(p("bigc.mat"))
    check(f"{e} complex 20000-by-2, int16 imaginary part", (got[0], got[1] == want), (["col1_r", "col1_i", "col2_r", "col2_i"], True))
    open(p("bigcut.mat"), "wb").write(head_ + arr[:len(arr) - 4000])
    check(f"{e} a cut large matrix is refused", read(p("bigcut.mat"))[0].startswith("error"), True)

# Our version 4 output in loadmat.
csv = p("w.csv")
open(csv, "w").write("x,name,y\n1.5,a,-2\n,b,3\n4,c,\n")
out = p("w.mat")
log = subprocess.run([DCVCONV, "-x", f"29:{out}", "18", csv], capture_output=True, text=True).stdout
m = sio.loadmat(out)["data"]
check("written: 3-by-2 doubles, the string variable left out", m.shape, (3, 2))
check("written: every value", [[None if np.isnan(x) else float(x) for x in row] for row in m],
      [[1.5, -2.0], [None, 3.0], [4.0, None]])

# Our version 7 dataset (code 56): read back through our reader, parsed by
# loadmat.  Dates are MATLAB day numbers (2000-01-01 is 730486); an int32
# column keeps every digit (it is written as doubles).
open(csv, "w").write("x,name,when\n1.5,ab,01/01/2000\n,b,\n-2,,12/31/1999\n")
out7 = p("w7.mat")
subprocess.run([DCVCONV, "-x", f"56:{out7}", "18", csv], capture_output=True, text=True)
r = subprocess.run([DCVCONV, "29", out7], capture_output=True, text=True).stdout.splitlines()
check("dataset: read back", [l for l in r if l.startswith(("dict", "rec"))],
      ["dict\t0\tx\t1\t12\t2\t", "dict\t1\tname\t2\t2\t0\t", "dict\t2\twhen\t1\t12\t2\t",
       "rec\t0:1.5\t0:ab\t0:730486", "rec\t1:\t0:b\t1:", "rec\t0:-2\t1:\t0:730485"])
m = sio.loadmat(out7)
check("dataset: loadmat parses it", "__function_workspace__" in m, True)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "core", "databases"))
import sobj  # noqa: E402
obj = sobj.Obj("data.frame", 21, children=[
    (".Data", sobj.Obj("list", 6, children=[("k", sobj.Obj("integer", 2, [16777217, -5, sobj.INT_NA]))])),
    ("row.names", sobj.Obj("character", 5, ["1", "2", "3"]))])
open(p("ints.obj"), "wb").write(sobj.Writer(3, 8, "<").file(obj))
subprocess.run([DCVCONV, "-k", "keep k", "-x", f"56:{p('ints.mat')}", "17", p("ints.obj")], capture_output=True)
check("dataset: int32 column as doubles", read(p("ints.mat"))[1], [[16777217.0], [-5.0], [None]])

# The large matrix written as version 4 and as a version 7 dataset: loadmat
# reads every value of the one and parses the other, our reader reads it back.
subprocess.run([DCVCONV, "-x", f"29:{p('big4.mat')}", "29", p("big_v5.mat")], capture_output=True)
m = sio.loadmat(p("big4.mat"))["data"]
check("written: 20000-by-3 in loadmat", [[None if np.isnan(x) else float(x) for x in row] for row in m], want_big)
subprocess.run([DCVCONV, "-x", f"56:{p('big7.mat')}", "29", p("big_v5.mat")], capture_output=True)
check("dataset: 20000-by-3 read back", read(p("big7.mat")), (["col1", "col2", "col3"], want_big))
check("dataset: 20000-by-3, loadmat parses it", "__function_workspace__" in sio.loadmat(p("big7.mat")), True)

# Columns of more than 1 MiB of doubles, from a text file whose row count is
# not known ahead: every value, the missing ones as NaN.
n = 140000
k = np.arange(n)
x, y = k * 0.5 - 3, np.where(k % 1000 == 0, np.nan, -k.astype(float))
with open(p("long.csv"), "w") as f:
    f.write("x,y\n")
    f.writelines(f"{a!r},{'' if np.isnan(b) else repr(b)}\n" for a, b in zip(x, y))
subprocess.run([DCVCONV, "-x", f"29:{p('long4.mat')}", "18", p("long.csv")], capture_output=True)
m = sio.loadmat(p("long4.mat"))["data"]
check("written: 140000-by-2 from text, in loadmat", (m.shape, np.array_equal(m, np.column_stack([x, y]), equal_nan=True)),
      ((n, 2), True))
subprocess.run([DCVCONV, "-x", f"56:{p('long7.mat')}", "29", p("long4.mat")], capture_output=True)
names, rows = read(p("long7.mat"))
got = np.array([[np.nan if c is None else c for c in r] for r in rows])
check("dataset: 140000-by-2 read back", (names, np.array_equal(got, np.column_stack([x, y]), equal_nan=True)),
      (["col1", "col2"], True))

# Row counts at and about the writer's blocks of rows, from text (the count
# not known ahead), and a complex version 4 matrix written back as complex
# (the real parts of every column, then the imaginary ones): every value.
for n in (16383, 16384, 16385, 32768, 50001):
    k = np.arange(n)
    cols = np.column_stack([k * 0.25 - 11, np.where(k % 777 == 5, np.nan, k * -3.0), (k % 13) * 1e300])
    with open(p("edge.csv"), "w") as f:
        f.write("a,b,c\n")
        f.writelines(",".join("" if np.isnan(v) else repr(float(v)) for v in row) + "\n" for row in cols)
    subprocess.run([DCVCONV, "-x", f"29:{p('edge.mat')}", "18", p("edge.csv")], capture_output=True)
    m = sio.loadmat(p("edge.mat"))["data"]
    check(f"written: {n}-by-3 from text, in loadmat", (m.shape, np.array_equal(m, cols, equal_nan=True)), ((n, 3), True))
z = (np.arange(40000 * 2, dtype=float).reshape(40000, 2) - 7.5) + 1j * (np.arange(40000 * 2).reshape(40000, 2) % 977 - 0.5)
sio.savemat(p("cx4.mat"), {"z": z}, format="4")
subprocess.run([DCVCONV, "-x", f"29:{p('cx4_out.mat')}", "29", p("cx4.mat")], capture_output=True)
m = sio.loadmat(p("cx4_out.mat"))["data"]
check("written: complex 40000-by-2, in loadmat", (m.shape, m.dtype.kind, np.array_equal(m, z)), ((40000, 2), "c", True))

# Elements of a megabyte or more are read or inflated into blocks mapped in
# large pages: a compressed column of 1.1 million doubles and an
# uncompressed matrix of 2100 columns (too many to leave in the file), with
# NaN and infinities, every value.
col = np.arange(1100000, dtype=float) * 0.125 - 99
col[[0, 777777, 1099999]] = [np.nan, np.inf, -np.inf]
wide = (np.arange(2100 * 500, dtype=float) % 9973).reshape(500, 2100) - 4000.5
wide[499, 2099] = np.nan
for name, arr, kw in [("compressed column of 1.1e6", col[:, None], dict(do_compression=True)),
                      ("500-by-2100 uncompressed", wide, {})]:
    path = p("huge_" + name.split()[0] + ".mat")
    sio.savemat(path, {"h": arr}, **kw)
    names, rows = read(path)
    got = np.array([[np.nan if c is None else c for c in r] for r in rows]) if rows is not None else None
    check(f"{name}: every value", (len(names), got is not None and np.array_equal(got, arr, equal_nan=True)),
          (arr.shape[1], True))

# The zlib wrapper of a compressed element is checked as zlib checks it:
# its header (method 8, a window of at most 32 KiB, the check bits, no
# preset dictionary) and its Adler-32 trailer; a damaged or short stream
# is error 35.  A 50-by-4 matrix, compressed whole and then spoiled.
def le(dtype, data):
    return struct.pack("<II", dtype, len(data)) + data + b"\0" * (-len(data) % 8)


inner_a = np.arange(200.0).reshape(50, 4)
inner = le(14, le(6, struct.pack("<II", 6, 0)) + le(5, struct.pack("<ii", 50, 4)) + le(1, b"z") +
           le(9, inner_a.T.astype("<f8").tobytes()))
z = zlib.compress(inner)
c12 = zlib.compressobj(9, zlib.DEFLATED, 12)
fd = bytes([0x78, 0x20 + (31 - (0x7820 % 31)) % 31]) + b"\0\0\0\1" + z[2:]
head5 = b"MATLAB 5.0 MAT-file".ljust(116, b" ") + b"\0" * 8 + struct.pack("<H", 0x0100) + b"IM"
want_z = (["col1", "col2", "col3", "col4"], inner_a.tolist())
for label, data, want in [
        ("whole", z, want_z), ("a 4 KiB window", c12.compress(inner) + c12.flush(), want_z),
        ("check bits wrong", bytes([z[0], z[1] ^ 1]) + z[2:], 35), ("method 7", bytes([(z[0] & 0xF0) | 7]) + z[1:], 35),
        ("a 64 KiB window", bytes([0x88]) + z[1:], 35), ("a preset dictionary", fd, 35),
        ("checksum wrong", z[:-1] + bytes([z[-1] ^ 0xFF]), 35), ("no checksum", z[:-4], 35),
        ("half a checksum", z[:-2], 35), ("cut in half", z[:len(z) // 2], 35), ("one byte", z[:1], 35),
        ("no bytes", b"", 35)]:
    path = p("zlib_" + label.replace(" ", "_") + ".mat")
    open(path, "wb").write(head5 + le(15, data))
    if want == 35:
        out = subprocess.run([DCVCONV, "29", path], capture_output=True, text=True).stdout
        check(f"compressed element, {label}: error 35", out.startswith("error dict -1 MATLAB file") and "error (35)." in out,
              True)
    else:
        check(f"compressed element, {label}: every value", read(path), want)
shutil.rmtree(tmp, ignore_errors=True)
sys.exit(1 if failures else 0)
