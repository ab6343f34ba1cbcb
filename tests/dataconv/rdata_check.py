"""R workspaces (input code 51).  No tool here writes R workspaces, so the
fixtures are built below from the layout of R's serialisation format,
version 2 (signature line, format line, version integers, then the item
tree: flags words with the type in the low byte, 0x200 for attributes and
0x400 for a tag), in both the ASCII and the XDR encoding.  They are read
through the library's interface with ctypes: members, dictionaries and
every value.  Usage: rdata_check.py DCVCONV"""
import ctypes
import math
import os
import shutil
import struct
import sys
import tempfile

DCVCONV = sys.argv[1]
LIB = os.path.join(os.path.dirname(os.path.abspath(DCVCONV)), "libdataconv.so")
dcv = ctypes.CDLL(LIB)
dcv.DCV_GetErrorMsg.restype = ctypes.c_char_p
dcv.DCV_GetVarName.restype = ctypes.c_char_p
dcv.DCV_InitReadOnly.restype = ctypes.c_void_p
tmp = tempfile.mkdtemp()
failures = []


def check(label, got, want):
    ok = got == want
    print(("ok   " if ok else "FAIL ") + label + ("" if ok else f"  {got!r} != {want!r}"))
    if not ok:
        failures.append(label)


class W:
    """One serialised stream; None is R's NA."""

    def __init__(self, ascii, header=True):
        self.a = ascii
        self.b = bytearray()
        if header:
            self.b += b"RDA2\nA\n" if ascii else b"RDX2\nX\n"
            self.i(2).i(200000).i(131840)

    def i(self, v):
        if self.a:
            self.b += (b"NA" if v is None else str(v).encode()) + b"\n"
        else:
            self.b += struct.pack(">i", -2 ** 31 if v is None else v)
        return self

    def d(self, v):
        if self.a:
            w = "NA" if v is None else "Inf" if v == math.inf else "-Inf" if v == -math.inf else repr(v)
            self.b += w.encode() + b"\n"
        else:
            self.b += struct.pack(">Q", 0x7FF00000000007A2) if v is None else struct.pack(">d", v)
        return self

    def s(self, text):
        if text is None:
            return self.i(9).i(-1)
        raw = text.encode("latin-1")
        self.i(9 | 64 << 12).i(len(raw))
        if self.a:
            self.b += b"".join(bytes([c]) if 32 < c < 127 and c != 92 else b"\\%03o" % c for c in raw) + b"\n"
        else:
            self.b += raw
        return self

    def sym(self, name):
        return self.i(1).s(name)

    def attrs(self, pairs):
        for name, fn in pairs:
            self.i(2 | 0x400).sym(name)
            fn()
        return self.i(254)

    def vec(self, kind, vals, attrs=None):
        code = {"lgl": 10, "int": 13, "dbl": 14, "chr": 16, "raw": 24}[kind]
        self.i(code | (0x200 if attrs else 0)).i(len(vals))
        for v in vals:
            {"lgl": self.i, "int": self.i, "dbl": self.d, "chr": self.s}.get(kind, lambda x: self.raw(x))(v)
        if attrs:
            self.attrs(attrs)
        return self

    def raw(self, v):
        if self.a:
            self.b += b"%02x\n" % v
        else:
            self.b += bytes([v])

    def save(self, name):
        p = os.path.join(tmp, name)
        open(p, "wb").write(bytes(self.b))
        return p


def workspace(ascii, objects, name):
    """objects: (name, function writing the value)."""
    w = W(ascii)
    for n, fn in objects:
        w.i(2 | 0x400).sym(n)
        fn(w)
    w.i(254)
    return w.save(name)


def frame(w, columns, nrow, extra=()):
    """A data frame of (name, kind, values, attrs) columns, compact row names."""
    w.i(19 | 0x200 | 0x100).i(len(columns))
    for _, kind, vals, at in columns:
        w.vec(kind, vals, at)
    w.attrs([("names", lambda: w.vec("chr", [c[0] for c in columns])),
             ("row.names", lambda: w.vec("int", [None, -nrow])),
             ("class", lambda: w.vec("chr", ["data.frame"]))] + list(extra))


def read(path, member=None, options=()):
    h = dcv.DCV_OpenEnvironment()
    for code, value in options:
        dcv.DCV_SetOption(h, code, value, None)
    out = {"open": dcv.DCV_OpenInputFile(h, 51, path.encode())}
    if out["open"] != 0:
        out["msg"] = (dcv.DCV_GetErrorMsg(h) or b"").decode("latin-1")
        dcv.DCV_CloseEnvironment(h)
        return out
    n = dcv.DCV_ReadMembers(h)
    names = []
    for k in range(n):
        b = ctypes.create_string_buffer(256)
        dcv.DCV_GetMemberName(h, k, b, None)
        names.append(b.value.decode())
    out["members"] = names
    if member is not None:
        dcv.DCV_SetMember(h, member.encode())
    nv = dcv.DCV_ReadDict(h)
    out["nvars"] = nv
    if nv < 0:
        out["msg"] = (dcv.DCV_GetErrorMsg(h) or b"").decode("latin-1")
        dcv.DCV_CloseFiles(h)
        dcv.DCV_CloseEnvironment(h)
        return out
    out["names"] = [dcv.DCV_GetVarName(h, k).decode() for k in range(nv)]
    out["types"] = [dcv.DCV_GetVarTypeExt(h, k) for k in range(nv)]
    dcv.DCV_SelectAllVars(h)
    dcv.DCV_InitReadOnly(h)
    rows = []
    while dcv.DCV_ReadRecord(h) == 0:
        row = []
        for k in range(nv):
            data, label, t = ctypes.c_void_p(), ctypes.c_char_p(), ctypes.c_int()
            st = dcv.DCV_GetVarDataExt(h, k, ctypes.byref(data), ctypes.byref(label), ctypes.byref(t))
            if st == 1:
                row.append(None)
            elif t.value == 64:
                row.append(("label", label.value.decode("latin-1")))
            elif t.value == 2:
                row.append(ctypes.cast(data, ctypes.c_char_p).value.decode("latin-1"))
            else:
                row.append(ctypes.cast(data, ctypes.POINTER(ctypes.c_double))[0])
        rows.append(row)
    out["rows"] = rows
    dcv.DCV_CloseFiles(h)
    dcv.DCV_CloseEnvironment(h)
    return out


for ascii in (True, False):
    enc = "ascii" if ascii else "xdr"
    cls = lambda w, *c: (lambda: w.vec("chr", list(c)))
    p = workspace(ascii, [
        ("df", lambda w: frame(w, [
            ("x", "dbl", [1.5, None, -2.0], None),
            ("s", "chr", ["a\\b", None, "NA"], None),
            ("n", "int", [1, None, 2147483647], None),
            ("f", "int", [2, 1, None], [("levels", lambda: w.vec("chr", ["lo", "hi"])), ("class", cls(w, "factor"))]),
            ("d", "dbl", [0.0, 18262.0, None], [("class", cls(w, "Date"))]),
            ("t", "dbl", [0.0, 129600.0, math.inf], [("class", cls(w, "POSIXct", "POSIXt"))]),
            ("ok", "lgl", [1, 0, None], None)], 3)),
        ("fac", lambda w: w.vec("int", [1, 2, 2], [("levels", lambda: w.vec("chr", ["u", "v"])),
                                                   ("class", cls(w, "factor"))])),
        ("mat", lambda w: w.vec("int", [1, -2, 3, 4, 5, -6], [("dim", lambda: w.vec("int", [3, 2]))])),
        ("lst", lambda w: w.i(19).i(1).vec("int", [1])),
        ("vec", lambda w: w.vec("dbl", [0.25, math.inf])),
        ("lt", lambda w: frame(w, [("when", "dbl", [0.0], [("class", cls(w, "POSIXlt", "POSIXt"))])], 1)),
    ], f"ws_{enc}.rda")
    r = read(p, "df")
    check(f"{enc}: members", r.get("members"), ["df", "fac", "mat", "vec", "lt"])
    check(f"{enc}: data frame names", r.get("names"), ["rownames", "x", "s", "n", "f", "d", "t", "ok"])
    check(f"{enc}: data frame types", r.get("types"), [1, 1, 2, 1, 64, 4, 16, 1])
    want = [[1.0, 1.5, "a\\b", 1.0, ("label", "hi"), 25569.0, 25569.0, 1.0],
            [2.0, None, None, None, ("label", "lo"), 43831.0, 25570.5, 0.0],
            [3.0, -2.0, "NA", 2147483647.0, None, None, None, None]]
    check(f"{enc}: data frame values", r.get("rows"), want)
    r = read(p, "df", options=[(91, 1)])
    check(f"{enc}: factor as text with option 91", [row[4] for row in r.get("rows", [])], ["hi", "lo", None])
    r = read(p, "fac")
    check(f"{enc}: factor member", (r.get("names"), r.get("rows")),
          (["fac"], [[("label", "u")], [("label", "v")], [("label", "v")]]))
    r = read(p, "mat")
    check(f"{enc}: matrix without dimnames", (r.get("names"), r.get("rows")),
          (["COL_0", "COL_1"], [[1.0, 4.0], [-2.0, 5.0], [3.0, -6.0]]))
    r = read(p, "vec")
    check(f"{enc}: vector member", r.get("rows"), [[0.25], [None]])
    r = read(p, "lt")
    check(f"{enc}: POSIXlt is refused", "Currently only POSIXct DATETIME type is supported." in r.get("msg", ""), True)

# Refusals at the open.
gz = os.path.join(tmp, "gz.rda")
open(gz, "wb").write(b"\x1f\x8b\x08\x00\x00\x00\x00\x00")
rdb = os.path.join(tmp, "b.rda")
open(rdb, "wb").write(b"RDB2\nB\n")
short = os.path.join(tmp, "s.rda")
open(short, "wb").write(b"RDA")
only_list = workspace(True, [("l", lambda w: w.i(19).i(1).vec("int", [1]))], "list.rda")
cases = [(gz, "The input file is compressed."), (rdb, "This version of RData file is not supported yet."),
         (short, "The signature of the input file was not recognized."),
         (only_list, "The input RData file contains 0 members, which could be transferred")]
for path, text in cases:
    r = read(path)
    check(f"refused: {os.path.basename(path)}", (r["open"] != 0, r.get("msg", "").startswith(text)), (True, True))

# A data frame whose first column is named rownames keeps it as its own.
p = workspace(True, [("df", lambda w: frame(w, [("RowNames", "chr", ["r1", "r2"], None),
                                                 ("v", "dbl", [1.0, 2.0], None)], 2))], "rn.rda")
r = read(p, "df")
check("a column named rownames", (r.get("names"), r.get("rows")), (["RowNames", "v"], [["r1", 1.0], ["r2", 2.0]]))

# Our workspaces read back: texts with backslashes and quotes, missing
# texts and numbers, non-finite doubles, dates, zero records, variable labels.
import subprocess


def convert(code, src, name):
    out = os.path.join(tmp, name)
    p = subprocess.run([DCVCONV, "-x", f"51:{out}", str(code), src], capture_output=True, text=True)
    return out, p.stdout


csv = os.path.join(tmp, "w.csv")
open(csv, "w").write('name,x,when\n"back\\slash",1.5,01/02/1970\n"q""uote",,12/31/1969\n,-2,\n'
                     '"tab\tin",1e300,01/01/2000\n')
out, log = convert(18, csv, "w.rda")
r = read(out, "w")
# The row names are written as the texts "1" to "n": they read back as a
# first variable "rownames".
check("written: names", r.get("names"), ["rownames", "name", "x", "when"])
check("written: values", r.get("rows"), [["1", "back\\slash", 1.5, 25570.0], ["2", 'q"uote', None, 25568.0],
                                         ["3", None, -2.0, None], ["4", "tab\tin", 1e300, 36526.0]])
out = os.path.join(tmp, "empty.rda")
subprocess.run([DCVCONV, "-w", "x > 1e301", "-x", f"51:{out}", "18", csv], capture_output=True, text=True)
r = read(out, "empty")
check("written: zero records", (r.get("open"), r.get("rows")), (0, []))
text = open(out).read().split("\n")
check("written: seven closing lines", text[-8:], ["254"] * 7 + [""])

sav, sps = os.path.join(tmp, "lab.sav"), os.path.join(tmp, "lab.sps")
open(sps, "w").write(f"DATA LIST FREE / Age (F3.0) Income (F8.2).\nBEGIN DATA\n31 2.5\n7 -1\nEND DATA.\n"
                     f"VARIABLE LABELS Age 'Age in years' Income 'Yearly income'.\n"
                     f"VALUE LABELS Age 31 'thirty-one'.\nSAVE OUTFILE='{sav}'.\n")
subprocess.run(["pspp", "-b", sps], check=True, capture_output=True, cwd=tmp)
out, log = convert(22, sav, "lab.rda")
h = dcv.DCV_OpenEnvironment()
dcv.DCV_OpenInputFile(h, 51, out.encode())
dcv.DCV_SetMember(h, b"lab")
n = dcv.DCV_ReadDict(h)
labels = []
for k in range(max(n, 0)):
    b = ctypes.create_string_buffer(4096)
    dcv.DCV_CopyVarLabel(h, k, b)
    labels.append(b.value.decode())
dcv.DCV_CloseFiles(h)
dcv.DCV_CloseEnvironment(h)
check("written: variable labels", labels, ["", "Age in years", "Yearly income"])
r = read(out, "lab")
check("written: lower-case names and values", (r.get("names"), r.get("rows")),
      (["rownames", "age", "income"], [["1", 31.0, 2.5], ["2", 7.0, -1.0]]))
body = open(out).read()
check("written: label tables", ("vl_age" in body, "thirty-one" in body), (True, True))

shutil.rmtree(tmp, ignore_errors=True)
sys.exit(1 if failures else 0)
