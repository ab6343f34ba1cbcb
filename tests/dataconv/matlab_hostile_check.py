"""MAT-files (input code 29) cut short and with sizes that lie, read one
after another in one process through libdataconv.so: every file either
reads with every value scipy.io.loadmat gives, or is refused with a
message, and no value of an earlier file (the big matrices of 1.0 read
between them, whose memory the next reader may be given) shows in a later
one.  Usage: matlab_hostile_check.py DCVCONV"""
import ctypes
import os
import shutil
import struct
import sys
import tempfile

import numpy as np
import scipy.io as sio

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dcvlib  # noqa: E402

lib = dcvlib.load(sys.argv[1])
lib.DCV_CopyVarDataNumb.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_double)]
tmp = tempfile.mkdtemp()
failures = []


def check(label, got, want):
    ok = got == want
    if not ok:
        print("FAIL " + label + f"  {got!r} != {want!r}")
        failures.append(label)
    return ok


def p(name):
    return os.path.join(tmp, name)


def read(path, most=None):
    """('ok', rows) with None for a missing value, or ('error', message,
    rows read before it); ('some', rows) after `most` rows."""
    h = lib.DCV_OpenEnvironment()
    try:
        if lib.DCV_OpenInputFile(h, 29, path.encode()) != 0:
            return ("error", lib.DCV_GetErrorMsg(h).decode("latin-1"), [])
        nv = lib.DCV_ReadDict(h)
        if nv <= 0:
            return ("error", lib.DCV_GetErrorMsg(h).decode("latin-1"), [])
        lib.DCV_SelectAllVars(h)
        lib.DCV_InitReadOnly(h)
        rows = []
        x = ctypes.c_double()
        while True:
            r = lib.DCV_ReadRecord(h)
            if r == -1:
                return ("ok", rows)
            if most is not None and len(rows) == most:
                return ("some", rows)
            if r != 0:
                return ("error", lib.DCV_GetErrorMsg(h).decode("latin-1"), rows)
            row = []
            for j in range(nv):
                x.value = -77.0
                row.append(x.value if lib.DCV_CopyVarDataNumb(h, j, ctypes.byref(x)) == 0 else None)
            rows.append(row)
    finally:
        lib.DCV_CloseFiles(h)
        lib.DCV_CloseEnvironment(h)


def model(m, v4=False):
    """loadmat's matrix as our rows: complex parts side by side (a version 4
    file's complex column is one variable, its real part the number), NaN
    missing."""
    m = np.asarray(m)
    if np.iscomplexobj(m) and v4:
        m = m.real
    elif np.iscomplexobj(m):
        m = np.stack([m.real, m.imag], axis=2).reshape(m.shape[0], -1)
    return [[None if np.isnan(v) else float(v) for v in row] for row in m.astype(float)]


def ones_between():
    """Big matrices of 1.0, plain and compressed, read: their windows (filled
    at the first record) and their inflated data are the memory the next
    reader may be handed."""
    for path in ones_paths:
        got = read(path, 40)
        check("the matrix of ones", (got[0], len(got[1]), all(v == 1.0 for r in got[1] for v in r)), ("some", 40, True))


ones_paths = [p("ones.mat"), p("ones_z.mat")]
sio.savemat(ones_paths[0], {"o": np.ones((30000, 8))})
sio.savemat(ones_paths[1], {"o": np.ones((30000, 8))}, do_compression=True)


def cut_checks(label, path, want, offsets):
    """Each cut of the file at `offsets`: refused with a message and no
    value but a right one before it, or (a cut only through the padding or
    a later variable) read whole."""
    data = open(path, "rb").read()
    cut = p("cut.mat")
    bad = 0
    for k in offsets:
        if k >= len(data):
            continue
        open(cut, "wb").write(data[:k])
        got = read(cut)
        if got[0] == "ok":
            ok = got[1] == want
        else:
            ok = got[1] != "" and got[2] == want[:len(got[2])] and len(got[2]) < len(want)
        if not ok:
            bad += 1
            if bad <= 3:
                print(f"FAIL {label}: cut at {k} of {len(data)}: {got[0]} {got[1] if got[0] == 'error' else ''!r} "
                      f"{len(got[-1])} rows")
    check(f"{label}: {len([k for k in offsets if k < len(data)])} cuts refused or whole", bad, 0)


# Small files, cut at every offset, a big file of ones read between rounds.
a = np.arange(15, dtype=float).reshape(5, 3) * 0.5 - 2
a[1, 1] = np.nan
c = np.array([[1 + 2j, 3 - 1j], [0.5j, -2], [1.5, 2]])
small = []
for name, arr, kw in [("v5", a, {}), ("v5 compressed", a, dict(do_compression=True)), ("v4", a, dict(format="4")),
                      ("v5 complex", c, {}), ("v4 complex", c, dict(format="4")),
                      ("v5 int16", np.array([[-3, 7], [5, 1]], dtype=np.int16), {})]:
    path = p(name.replace(" ", "_") + ".mat")
    sio.savemat(path, {"a": arr, "later": np.ones((2, 2))}, **kw)
    want = model(sio.loadmat(path)["a"], "v4" in name)
    check(f"{name}: whole", read(path), ("ok", want))
    small.append((name, path, want))
ones_between()
for name, path, want in small:
    cut_checks(name, path, want, range(0, os.path.getsize(path)))
    ones_between()

# Matrices whose columns are read a window at a time (more than 64 KiB),
# compressed ones inflated: cuts about the header, the tags, the data's
# start, each column's start and part way through it, after the matrix of
# ones left its memory behind.
n = 9000
big = (np.arange(n * 3, dtype=float).reshape(3, n).T % 997) - 400.25
big[[0, 4095, 8999], [0, 1, 2]] = np.nan
bigc = big[:, :2] + 1j * (big[:, 1:] * 2)
bigc[np.isnan(bigc.real)] = 0
for name, arr, kw in [("v5 9000-by-3", big, {}), ("v5 9000-by-3 compressed", big, dict(do_compression=True)),
                      ("v4 9000-by-3", big, dict(format="4")), ("v5 complex 9000-by-2", bigc, {}),
                      ("v4 complex 9000-by-2", bigc, dict(format="4"))]:
    path = p("big.mat")
    sio.savemat(path, {"b": arr}, **kw)
    want = model(sio.loadmat(path)["b"], "v4" in name)
    ones_between()
    check(f"{name}: whole after the ones", read(path), ("ok", want))
    size = os.path.getsize(path)
    start = 128 if "v5" in name else 22
    cols = arr.shape[1] * (2 if np.iscomplexobj(arr) else 1)
    offs = set(range(0, 200)) | set(range(size - 24, size))
    for j in range(cols):
        at = start + 56 + j * n * 8
        offs |= {at - 1, at, at + 1, at + 7, at + 8, at + 4096 * 8 - 3, at + n * 4}
    offs |= set(range(200, size, size // 40))
    ones_between()
    cut_checks(name, path, want, sorted(offs))


# Sizes that lie, in a version 5 file built here: dimensions larger than
# the data, negative, zero, products past 64 bits, tags longer than the
# file or than their element.
def el(dtype, data):
    return struct.pack("<II", dtype, len(data)) + data + b"\0" * (-len(data) % 8)


head5 = b"MATLAB 5.0 MAT-file".ljust(116, b" ") + b"\0" * 8 + struct.pack("<H", 0x0100) + b"IM"


def matrix(rows, cols, data, cls=6, flags=0, dims=None):
    d = struct.pack("<ii", rows, cols) if dims is None else dims
    return el(14, el(6, struct.pack("<II", cls | flags, 0)) + el(5, d) + el(1, b"m") + el(9, data))


vals = np.arange(12, dtype="<f8") + 0.5
good = head5 + matrix(4, 3, vals.tobytes())
open(p("g.mat"), "wb").write(good)
check("built 4-by-3", read(p("g.mat")), ("ok", vals.reshape(3, 4).T.tolist()))
bigdata = (np.arange(20000, dtype="<f8") + 0.5).tobytes()
lies = [
    ("rows larger than the data", matrix(5, 3, vals.tobytes())),
    ("columns larger than the data", matrix(4, 4, vals.tobytes())),
    ("negative rows", matrix(-4, 3, vals.tobytes())),
    ("negative columns", matrix(4, -3, vals.tobytes())),
    ("zero rows", matrix(0, 3, vals.tobytes())),
    ("zero columns", matrix(4, 0, vals.tobytes())),
    ("rows and columns at 2^31-1", matrix(2 ** 31 - 1, 2 ** 31 - 1, vals.tobytes())),
    ("rows times columns past 2^63 bytes", matrix(2 ** 31 - 1, 2 ** 31 - 1, bigdata)),
    ("big: rows larger than the data", matrix(10001, 2, bigdata)),
    ("big: columns at 2048 past the data", matrix(10, 2048, bigdata)),
    ("big: negative rows", matrix(-10000, 2, bigdata)),
    ("big: 2^31-1 columns", matrix(1, 2 ** 31 - 1, bigdata)),
    ("matrix tag longer than the file", struct.pack("<II", 14, 0xFFFFFFF0) + matrix(4, 3, vals.tobytes())[8:]),
    ("data tag longer than its matrix",
     el(14, el(6, struct.pack("<II", 6, 0)) + el(5, struct.pack("<ii", 4, 3)) + el(1, b"m") +
        struct.pack("<II", 9, 0xFFFFFF00) + vals.tobytes())),
    ("big: data tag longer than its matrix",
     el(14, el(6, struct.pack("<II", 6, 0)) + el(5, struct.pack("<ii", 10000, 2)) + el(1, b"m") +
        struct.pack("<II", 9, 0x7FFFFFFF) + bigdata)),
    ("dimensions tag longer than its matrix",
     el(14, el(6, struct.pack("<II", 6, 0)) + struct.pack("<II", 5, 0xFFFFFFF0) + struct.pack("<ii", 4, 3))),
    ("a small element of 5 bytes", el(14, struct.pack("<I", 6 | (5 << 16)) + b"\0" * 4)),
    ("no data element", el(14, el(6, struct.pack("<II", 6, 0)) + el(5, struct.pack("<ii", 4, 3)) + el(1, b"m"))),
    ("complex without its imaginary part", matrix(4, 3, vals.tobytes(), flags=0x800)),
    ("big complex, imaginary part short",
     el(14, el(6, struct.pack("<II", 6 | 0x800, 0)) + el(5, struct.pack("<ii", 5000, 2)) + el(1, b"m") +
        el(9, bigdata[:80000]) + el(9, bigdata[:80000 - 8]))),
    ("data of an unknown type", el(14, el(6, struct.pack("<II", 6, 0)) + el(5, struct.pack("<ii", 4, 3)) +
                                   el(1, b"m") + el(8, vals.tobytes()))),
]
for label, body in lies:
    path = p("lie.mat")
    open(path, "wb").write(head5 + body)
    got = read(path)
    check(f"{label}: refused with a message", (got[0], got[1] != "" if got[0] == "error" else got[1]), ("error", True))
    ones_between()

# Version 4 headers that lie: rows or columns past the data, near 2^32,
# a name length past the file, a negative name length.
v4data = (np.arange(6, dtype="<f8") + 0.25).tobytes()
for label, hdr in [("rows past the data", struct.pack("<5i", 0, 4, 2, 0, 2)),
                   ("columns past the data", struct.pack("<5i", 0, 3, 3, 0, 2)),
                   ("rows 2^32-1", struct.pack("<5I", 0, 0xFFFFFFFF, 2, 0, 2)),
                   ("rows and columns 2^31", struct.pack("<5I", 0, 2 ** 31, 2 ** 31, 0, 2)),
                   ("zero rows", struct.pack("<5i", 0, 0, 2, 0, 2)),
                   ("zero columns", struct.pack("<5i", 0, 3, 0, 0, 2)),
                   ("name length past the file", struct.pack("<5i", 0, 3, 2, 0, 1000)),
                   ("name length 0", struct.pack("<5i", 0, 3, 2, 0, 0)),
                   ("complex, no imaginary part", struct.pack("<5i", 0, 3, 2, 1, 2))]:
    path = p("lie4.mat")
    open(path, "wb").write(hdr + b"x\0" + v4data)
    got = read(path)
    check(f"version 4, {label}: refused with a message", (got[0], got[1] != "" if got[0] == "error" else got[1]),
          ("error", True))
open(p("v4ok.mat"), "wb").write(struct.pack("<5i", 0, 3, 2, 0, 2) + b"x\0" + v4data)
check("version 4, built 3-by-2", read(p("v4ok.mat")), ("ok", [[0.25, 3.25], [1.25, 4.25], [2.25, 5.25]]))

# A file that shrinks after its dictionary was read, part way through its
# last column's last window, at that window's start and inside a number:
# the rows before the cut, then a read error, never a row of the ones or of
# the window before.
for kind, cut in [(k, c) for k in ("v5", "v4") for c in (4000, (n - 8192) * 8, 4003)]:
    path = p("shrink.mat")
    sio.savemat(path, {"b": big}, **({} if kind == "v5" else dict(format="4")))
    want = model(sio.loadmat(path)["b"])
    ones_between()
    h = lib.DCV_OpenEnvironment()
    lib.DCV_OpenInputFile(h, 29, path.encode())
    nv = lib.DCV_ReadDict(h)
    lib.DCV_SelectAllVars(h)
    lib.DCV_InitReadOnly(h)
    os.truncate(path, os.path.getsize(path) - cut)
    rows, x = [], ctypes.c_double()
    while (r := lib.DCV_ReadRecord(h)) == 0:
        row = []
        for j in range(nv):
            row.append(x.value if lib.DCV_CopyVarDataNumb(h, j, ctypes.byref(x)) == 0 else None)
        rows.append(row)
    msg = lib.DCV_GetErrorMsg(h).decode("latin-1")
    lib.DCV_CloseFiles(h)
    lib.DCV_CloseEnvironment(h)
    check(f"{kind}: {cut} bytes cut after the dictionary, a read error", (r, "read error" in msg), (-2, True))
    check(f"{kind}: {cut} bytes cut after the dictionary, the rows before it right",
          (len(rows) > 0 and len(rows) <= n - cut // 8, rows == want[:len(rows)]), (True, True))

# Two readers open at once in turns, each on its own file (one windowed,
# one inflated), the ones read between: each gets its own file's rows.
def opened(path):
    h = lib.DCV_OpenEnvironment()
    lib.DCV_OpenInputFile(h, 29, path.encode())
    nv = lib.DCV_ReadDict(h)
    lib.DCV_SelectAllVars(h)
    lib.DCV_InitReadOnly(h)
    return h, nv


sio.savemat(p("turn_a.mat"), {"b": big})
sio.savemat(p("turn_b.mat"), {"b": big[::-1] * -1}, do_compression=True)
wants = [model(sio.loadmat(p("turn_a.mat"))["b"]), model(sio.loadmat(p("turn_b.mat"))["b"])]
ones_between()
hs = [opened(p("turn_a.mat")), opened(p("turn_b.mat"))]
got = [[], []]
x = ctypes.c_double()
for i in range(n + 1):
    for k, (h, nv) in enumerate(hs):
        if i == 3000:
            ones_between()
        if lib.DCV_ReadRecord(h) == 0:
            got[k].append([x.value if lib.DCV_CopyVarDataNumb(h, j, ctypes.byref(x)) == 0 else None for j in range(nv)])
for h, _ in hs:
    lib.DCV_CloseFiles(h)
    lib.DCV_CloseEnvironment(h)
check("two readers in turns: each its own rows", got == wants, True)

shutil.rmtree(tmp, ignore_errors=True)
print(f"{'FAIL' if failures else 'ok'}: {len(failures)} failures")
sys.exit(1 if failures else 0)
