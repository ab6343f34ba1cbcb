"""Objects written by the conversion library (file type 17) as the engine's
users meet them, and objects the engine saved read by the library.

A data frame converted into a database folder is, in Vorel, the same kind of
object the engine makes itself with data.frame(): class, inherits, printing,
subscripts, names, missing numbers and texts, long texts, either byte order,
10^5 rows, and an object whose name the database maps to a generated file
name.  Files of the
old layout from the independent writer (tests/engine/core/databases/sobj.py)
read with the classes their "class" components and parts give.  In the
other direction the library reads data frames the engine saved (time-dates,
long texts, 10^5 rows, a mapped name) with every value.
Usage: sobject_engine_check.py DCVCONV"""
import os
import shutil
import subprocess
import sys
import tempfile

DCVCONV = sys.argv[1]
BUILD = os.path.dirname(os.path.abspath(DCVCONV))
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "engine", "core", "databases"))
import sobj  # noqa: E402
import dcvlib  # noqa: E402

tmp = tempfile.mkdtemp()
failures = []


def check(label, got, want):
    ok = got == want
    print(("ok   " if ok else "FAIL ") + label + ("" if ok else f"\n  got  {got!r}\n  want {want!r}"))
    if not ok:
        failures.append(label)


def vorel(directory, text):
    env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=directory)
    p = subprocess.run([os.path.join(BUILD, "Vorel")], input=text, capture_output=True, text=True, cwd=directory,
                       env=env, timeout=120)
    return p.stdout + p.stderr


def convert(src, out):
    # the delimited reader measures every line for the dictionary (-l 0)
    r = subprocess.run([DCVCONV, "-l", "0", "-x", f"17:{out}", "18", src], capture_output=True, text=True)
    return r.stdout.splitlines()[-1:]


def read(path):
    """(dictionary names, records) as dcvconv prints them; None for missing."""
    out = subprocess.run([DCVCONV, "17", path], capture_output=True, text=True).stdout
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


work = os.path.join(tmp, "work")
data = os.path.join(work, ".Data")
os.makedirs(data)
L1 = "\u00e9" * 700  # 1400 bytes of UTF-8
L2 = "x" * 5000

# --- A converted data frame against the engine's own ---------------------------------
with open(os.path.join(tmp, "w.csv"), "w", encoding="utf-8") as f:
    f.write("rownames,num,cnt,txt,long\nr1,1.5,1,a,%s\nr2,,,,%s\nr3,-2.25,3,c d,short\n" % (L1, L2))
check("converted", convert(os.path.join(tmp, "w.csv"), os.path.join(data, "w")), ["wrote 3"])
SHOW = """
show.it <- function(z) {
print(class(z))
print(inherits(z, "data.frame"))
print(oldClass(z))
print(names(z))
print(dim(z))
print(length(z))
print(z$num)
print(is.na(z$num))
print(z$cnt)
print(is.na(z$cnt))
print(z$txt)
print(nchar(z$long))
print(z[2, c("num", "cnt", "txt")])
print(z[["txt"]])
print(attr(z, "row.names"))
print(z[, "num"])
print(as.matrix(z[, c("num", "cnt")]))
print(z[c(3, 1), "txt"])
}
"""
out = vorel(work, SHOW + """
e <- data.frame(num = c(1.5, NA, -2.25), cnt = c(1L, NA, 3L), txt = c("a", "", "c d"),
    long = c(paste(rep("\u00e9", 700), collapse = ""), paste(rep("x", 5000), collapse = ""), "short"),
    row.names = c("r1", "r2", "r3"))
show.it(w)
cat("----\\n")
show.it(e)
""")
mine, theirs = (out.split("----\n") + [""])[:2]
check("converted frame shows as the engine's own", mine, theirs)
lines = mine.splitlines()
check("class, inherits, oldClass, names", lines[:4],
      ['[1] "data.frame"', "[1] TRUE", '[1] "data.frame"', '[1] "num"  "cnt"  "txt"  "long"'])
check("missing numbers and texts, long texts", lines[6:12],
      ["[1]  1.50    NA -2.25", "[1] FALSE  TRUE FALSE", "[1]  1 NA  3", "[1] FALSE  TRUE FALSE",
       '[1] "a"   ""    "c d"', "[1] 1400 5000    5"])

# Without a row-names variable the rows are numbered; a[1, ] and a$b work.
with open(os.path.join(tmp, "a.csv"), "w") as f:
    f.write("a,b\n1,x\n2,y\n")
convert(os.path.join(tmp, "a.csv"), os.path.join(data, "a"))
check("numbered rows", vorel(work, 'class(a)\ninherits(a, "data.frame")\na$b\na[1, ]\nattr(a, "row.names")\n'),
      '[1] "data.frame"\n[1] TRUE\n[1] "x" "y"\n$a:\n[1] 1\n\n$b:\n[1] "x"\n\n[1] 1 2\n')

# Written high byte first (DCV_SetOutBtOrd 1), the file reads the same.
lib = dcvlib.load(DCVCONV)
h = lib.DCV_OpenEnvironment()
with open(os.path.join(tmp, "h.csv"), "w") as f:
    f.write("rownames,num,cnt,txt\nr1,1.5,1,a\nr2,,,\nr3,-2.25,3,c d\n")
ok = lib.DCV_OpenInputFile(h, 18, os.path.join(tmp, "h.csv").encode()) >= 0 and lib.DCV_ReadDict(h) >= 0 \
    and lib.DCV_SetOutBtOrd(h, 1) == 0 and lib.DCV_OpenOutFile(h, 17, os.path.join(data, "hb").encode()) >= 0
check("written high byte first", (ok, lib.DCV_TransferAllRecords(h), lib.DCV_CloseFiles(h)), (True, 3, 0))
lib.DCV_CloseEnvironment(h)
check("high byte first: the header's mode", open(os.path.join(data, "hb"), "rb").read(12)[8:], b"\0\0\0\x15")
check("high byte first in the engine", vorel(work, 'class(hb)\nhb$num\nhb$cnt\nhb$txt\nattr(hb, "row.names")\n'),
      '[1] "data.frame"\n[1]  1.50    NA -2.25\n[1]  1 NA  3\n[1] "a"   ""    "c d"\n[1] "r1" "r2" "r3"\n')

# 10^5 rows, a missing number every 1000th row.
n = 100000
with open(os.path.join(tmp, "big.csv"), "w") as f:
    f.write("k,y,s\n" + "".join("%d,%s,t%d\n" % (k, "" if k % 1000 == 0 else repr(k / 4), k) for k in range(1, n + 1)))
check("converted 10^5 rows", convert(os.path.join(tmp, "big.csv"), os.path.join(data, "big")), ["wrote %d" % n])
# sum of k/4 over k not a multiple of 1000: (n(n+1)/2 - 1000 * 100 * 101 / 2) / 4
want_sum = (n * (n + 1) // 2 - 1000 * 100 * 101 // 2) / 4
got = vorel(work, """class(big)
length(big$k)
sum(is.na(big$y))
sum(big$y[!is.na(big$y)])
big$s[c(1, 100000)]
big[99999, "y"]
""")
check("10^5 rows in the engine", got.splitlines(),
      ['[1] "data.frame"', "[1] 100000", "[1] 100", "[1] %d" % want_sum, '[1] "t1"      "t100000"', "$y:",
       "[1] 24999.75", ""])

# An object whose name the database maps to a generated file name: the
# conversion replaces that file, and the engine reads it under its name.
vorel(work, 'assign("a/b", 1, where = 1)\n')
pairs = open(os.path.join(data, "___nonfile")).read().split()
check("mapped name", pairs[:2], ['"a/b"', '"__1"'])
convert(os.path.join(tmp, "a.csv"), os.path.join(data, "__1"))
check("mapped name read as a data frame", vorel(work, 'x <- get("a/b")\nclass(x)\nx$b\n'),
      '[1] "data.frame"\n[1] "x" "y"\n')

# --- Old-layout files of the independent writer ----------------------------------------
O = sobj.Obj
fac = O("", 21, children=[(".Data", O("", 2, [1, 2, 1])), (".Label", O("", 5, ["lo", "hi"])),
                          ("class", O("", 5, ["factor"]))])
objects = {
    "om": O("", 21, children=[(".Data", O("", 4, [1.5, 2.5, 3.5, 4.5])), (".Dim", O("", 2, [2, 2]))]),
    "odf": O("", 21, children=[(".Data", O("", 6, children=[("f", fac), ("v", O("", 4, [1.0, 2.0, 3.0]))])),
                               ("row.names", O("", 5, ["a", "b", "c"])), ("class", O("", 5, ["data.frame"]))]),
    "onv": O("", 21, children=[(".Data", O("", 4, [1.0, 2.0])), (".Names", O("", 5, ["p", "q"]))]),
    "ol": O("", 6, children=[("a", fac), ("b", O("", 2, [5]))]),
}
for order in ("<", ">"):
    for name, obj in objects.items():
        open(os.path.join(data, name), "wb").write(sobj.Writer(0, 4, order).file(obj))
    got = vorel(work, """class(om)
om[2, 1]
class(odf)
class(odf$f)
levels(odf$f)
odf$v
exists("odf")
class(onv)
names(onv)
class(ol)
class(ol$a)
""")
    check("old layout, %s byte first" % ("low" if order == "<" else "high"), got.splitlines(),
          ['[1] "matrix"', "[1] 2.5", '[1] "data.frame"', '[1] "factor"', '[1] "lo" "hi"', "[1] 1 2 3", "[1] TRUE",
           '[1] "named"', '[1] "p" "q"', '[1] "list"', '[1] "factor"'])

# --- Objects the engine saved, read by the library -------------------------------------
vorel(work, """w <- new("timeDate", .Data = list(as.integer(c(0, 1, 21916)), as.integer(c(43200000, 0, 1000))))
assign("dd", data.frame(when = w, v = c(1.5, NA, 3), s = c(paste(rep("q", 5000), collapse = ""), "", "r")), where = 1)
k <- 1:100000
y <- k / 4
y[k %% 1000 == 0] <- NA
assign("eb", data.frame(k = k, y = y, s = paste("t", k, sep = "")), where = 1)
assign("c/d", data.frame(u = c(3.5, -1)), where = 1)
""")
# day 0 and 12 hours, day 1, day 21916 and one second: library days from 1899-12-30
names, rows = read(os.path.join(data, "dd"))
check("engine's time-dates and long texts", (names, [[float(r[1])] + r[2:] for r in rows]),
      (["rownames", "when", "v", "s"], [[21916.5, "1.5", "q" * 5000], [21917.0, None, None],
                                        [21916 + 21916 + 1 / 86400, "3", "r"]]))
names, rows = read(os.path.join(data, "eb"))
check("engine's 10^5 rows", (names, len(rows), rows[:1], rows[999], rows[-1]),
      (["rownames", "k", "y", "s"], n, [["1", "1", "0.25", "t1"]], ["1000", "1000", None, "t1000"],
       ["100000", "100000", None, "t100000"]))
check("engine's 10^5 rows: every value", all(r[1] == str(i + 1) and r[3] == "t%d" % (i + 1) and
                                              (r[2] is None if (i + 1) % 1000 == 0 else float(r[2]) == (i + 1) / 4)
                                              for i, r in enumerate(rows)), True)
mapped = dict(zip(*[iter(s.strip('"') for s in open(os.path.join(data, "___nonfile")).read().split())] * 2))
check("engine's mapped name", read(os.path.join(data, mapped["c/d"])), (["rownames", "u"], [["1", "3.5"], ["2", "-1"]]))

shutil.rmtree(tmp, ignore_errors=True)
sys.exit(1 if failures else 0)
