"""The count node over row files made here with struct and read by a
file-backed buffer: summaries of double, text and factor columns, level
lists, cross counts, its errors, queries about columns it never saw, a
second run, random chunked data against NumPy, and columns far from 0,
near the ends of the double range or with infinite values against mpmath."""
import atexit
import shutil
import math
import os
import struct
import tempfile

import numpy as np

import dqk

tmp = tempfile.mkdtemp(prefix="dqk_count_")
atexit.register(shutil.rmtree, tmp, True)
made = []
failures = []


def expect(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "  " + str(detail)))
    if not ok:
        failures.append(name)


def row_file(kinds, rows):
    """kinds: 'd' double, 'f' factor (None for NA), 's' 16-byte text (None for NA)."""
    path = os.path.join(tmp, f"f{len(made)}.bin")
    made.append(path)
    with open(path, "wb") as f:
        for row in rows:
            for k, v in zip(kinds, row):
                if k == "d":
                    f.write(struct.pack(">d", v))
                elif k == "f":
                    f.write(struct.pack(">H", 0xFFFF if v is None else v))
                else:
                    f.write(b"\xef\xbf\xbf" + b"\0" * 13 if v is None else v.encode().ljust(16, b"\0"))
    return path


def script(kinds, rows, levels=None, ring=3000, setup="", after=""):
    path = row_file(kinds, rows)
    names = {"d": "double", "f": "factor", "s": "string"}
    lines = ["load $BASE", "new pipe DQKPipeline", "new cnt DQKProcCount", "new buf DQKBackingFileBuf",
             f'set buf backing.file.name "{path}"', f"set buf backing.file.total.rows {len(rows)}",
             f"set buf num.rows {ring}", f"set buf num.columns {len(kinds)}"]
    for i, k in enumerate(kinds):
        lines.append(f"set buf column.type {i} {names[k]}")
    for i, lv in (levels or {}).items():
        lines.append(f"set buf column.num.levels {i} {len(lv)}")
        lines += [f"set buf column.level.name {i} {j} {n}" for j, n in enumerate(lv)]
    lines += ["set cnt inbuf buf", "set pipe add.proc cnt", "set pipe add.buf buf", setup, "set pipe init",
              "set pipe execute 0", "get cnt done", after]
    return "\n".join(lines) + "\n"


def answers(out):
    """name and arguments -> the answer's value, for each 'get' line."""
    got = {}
    for line in out.splitlines():
        key, _, val = line.partition(" = ")
        got[key] = val.split(" ", 1)[1] if " " in val else val
    return got


# Summaries: doubles 1, 2, 3, 4; texts ab, NA, abcd, ab; factor levels 2, 0, NA, 2.
got = answers(dqk.run(script(
    "dsf", [(1, "ab", 2), (2, None, 0), (3, "abcd", None), (4, "ab", 2)], levels={2: ["u", "v", "w"]},
    after="\n".join(f"get cnt {p} {c}" for c in range(3) for p in
                    ("col.min", "col.max", "col.mean", "col.stddev", "col.count.na", "col.count.ok", "col.num.levels"))
    + "\n" + "\n".join(f"get cnt col.level.{p} 2 {k}" for k in range(4) for p in ("name", "int", "count"))
    + "\nget cnt col.level.name 0 0\n")))
expect("the node finishes", got.get("cnt done") == "TRUE", got)
expect("doubles 1 to 4: min 1, max 4, mean 2.5, stddev sqrt(5/3)",
       [float(got[f"cnt col.{p} 0"]) for p in ("min", "max", "mean")] == [1, 4, 2.5]
       and abs(float(got["cnt col.stddev 0"]) - math.sqrt(5 / 3)) < 1e-15, got)
expect("texts ab, NA, abcd, ab: NA 1, OK 3, mean of the lengths 8/3",
       got["cnt col.count.na 1"] == "1" and got["cnt col.count.ok 1"] == "3"
       and abs(float(got["cnt col.mean 1"]) - 8 / 3) < 1e-15, got)
expect("levels 2, 0, NA, 2: list NA (1), 0 (1), 2 (2)",
       [got[f"cnt col.level.{p} 2 {k}"] for k in range(3) for p in ("name", "int", "count")]
       == ['"NA"', "-1", "1", '"u"', "0", "1", '"w"', "2", "2"] and got["cnt col.num.levels 2"] == "3", got)
expect("a fourth level position answers NA, -1, 0",
       [got[f"cnt col.level.{p} 2 3"] for p in ("name", "int", "count")] == ['"NA"', "-1", "0"], got)
expect("a double column has no level list: its level name is NA", got["cnt col.level.name 0 0"] == '"NA"', got)
expect("a factor column has no double-style summary of its NA: NA 1, OK 3",
       got["cnt col.count.na 2"] == "1" and got["cnt col.count.ok 2"] == "3", got)

# A level seen while the column was a factor, asked after it became a double.
out = dqk.run(script("f", [(1,)], levels={0: ["x", "y"]},
                     after="get cnt col.level.name 0 0\nset buf column.type 0 double\nget cnt col.level.name 0 0\n"))
expect("an existing level of a column that is no factor is not.a.factor",
       out.endswith('cnt col.level.name 0 0 = string "y"\ncnt col.level.name 0 0 = string "not.a.factor"\n'), out)

# One value, no value.
got = answers(dqk.run(script("dd", [(5, float("nan"))],
                             after="get cnt col.stddev 0\nget cnt col.stddev 1\nget cnt col.mean 1\n")))
expect("one value: stddev 0; no value: NA",
       got["cnt col.stddev 0"] == "0" and math.isnan(float(got["cnt col.stddev 1"]))
       and math.isnan(float(got["cnt col.mean 1"])), got)

# Cross counts of a (x, y) and b (p, q) over (x, p), (x, q), (y, p), (x, p).
CROSS = "set cnt cross.size 2\nset cnt cross.column 0 0\nset cnt cross.column 1 1\n"
table = "".join(f"set cnt cross.index 0 {i}\nset cnt cross.index 1 {j}\nget cnt cross.count\n"
                for i in range(2) for j in range(2))
out = dqk.run(script("ff", [(0, 0), (0, 1), (1, 0), (0, 0)], levels={0: ["x", "y"], 1: ["p", "q"]},
                     setup=CROSS, after=table + "set cnt cross.size 12\nget cnt cross.size\n"))
counts = [line.split()[-1] for line in out.splitlines() if line.startswith("cnt cross.count")]
expect("cross counts (x,p) 2, (x,q) 1, (y,p) 1, (y,q) 0", counts == ["2", "1", "1", "0"], out)
expect('"cross.size" 12 stores 10', "cnt cross.size = int 10" in out, out)

# Errors: a cross column that is not a factor, one beyond the columns.
out = dqk.run(script("df", [(1, 0), (2, 1)], setup=CROSS, after="messages cnt\nget cnt col.count.ok 0\n"))
expect("a double cross column stops the run", 'cnt message 0 [error] "bad cross: column not a factor: 0"' in out
       and "cnt col.count.ok 0 = int64 2" in out, out)
out = dqk.run(script("ff", [(1, 0)], setup="set cnt cross.size 1\nset cnt cross.column 0 5\n",
                     after="messages cnt\n"))
expect("a cross column beyond the input fails init", 'cnt message 0 [error] "bad cross column number: 5"' in out, out)

# Columns never seen answer without growing anything.
big = 2147483646
got = answers(dqk.run(script("f", [(0,), (1,)], levels={0: ["x", "y"]}, after=(
    "get cnt num.count.blocks\n"
    f"get cnt col.mean {big}\nget cnt col.count.ok {big}\nget cnt col.num.levels {big}\n"
    f"get cnt col.level.name {big} 0\nget cnt col.level.int {big} 0\nget cnt col.level.count {big} 0\n"
    "get cnt col.stddev -3\nget cnt num.count.blocks\n"))))
expect("an absurd column answers NA, 0, 0, NA, -1, 0 and the tables stay as they were",
       math.isnan(float(got[f"cnt col.mean {big}"])) and got[f"cnt col.count.ok {big}"] == "0"
       and got[f"cnt col.num.levels {big}"] == "0" and got[f"cnt col.level.name {big} 0"] == '"NA"'
       and got[f"cnt col.level.int {big} 0"] == "-1" and got[f"cnt col.level.count {big} 0"] == "0"
       and math.isnan(float(got["cnt col.stddev -3"])) and got["cnt num.count.blocks"] == "2", got)

# Random data in windows of 700 rows, twice (a second init starts afresh).
rng = np.random.default_rng(20261219)
n = 9000
x = rng.normal(3.0, 2.0, n)
x[rng.random(n) < 0.05] = np.nan
lev = rng.integers(0, 6, n)
lev_na = rng.random(n) < 0.03
rows = [(float(a), None if m else int(b)) for a, b, m in zip(x, lev, lev_na)]
queries = ("get cnt col.min 0\nget cnt col.max 0\nget cnt col.mean 0\nget cnt col.stddev 0\n"
           "get cnt col.count.na 0\nget cnt col.count.ok 0\n"
           + "".join(f"get cnt col.level.int 1 {k}\nget cnt col.level.count 1 {k}\n" for k in range(7)))
out = dqk.run(script("df", rows, levels={1: list("abcdef")}, ring=700,
                     after=queries + "set pipe init\nset pipe execute 0\n" + queries))
lines = out.splitlines()
half = (len(lines) - 1) // 2
first, second = answers("\n".join(lines[1:1 + half])), answers("\n".join(lines[1 + half:]))
ok = x[~np.isnan(x)]
want_levels = [(-1, int(lev_na.sum()))] + [(k, int(((lev == k) & ~lev_na).sum())) for k in range(6)]
close = lambda a, b: abs(a - b) <= 1e-12 * max(1.0, abs(b))
expect("random chunked data: min, max, mean and stddev as NumPy's (relative 1e-12)",
       float(first["cnt col.min 0"]) == ok.min() and float(first["cnt col.max 0"]) == ok.max()
       and close(float(first["cnt col.mean 0"]), ok.mean()) and close(float(first["cnt col.stddev 0"]), ok.std(ddof=1))
       and int(first["cnt col.count.na 0"]) == n - ok.size and int(first["cnt col.count.ok 0"]) == ok.size, first)
expect("random chunked data: level counts as NumPy's",
       [(int(first[f"cnt col.level.int 1 {k}"]), int(first[f"cnt col.level.count 1 {k}"])) for k in range(7)]
       == want_levels, first)
expect("a second run after init gives the same results", first == second, (first, second))

# Columns far from 0, near the ends of the double range, and with infinite
# values, against mpmath at 40 digits.  Before, a mean of 1e12 held in one
# double stopped moving once each value's share fell below half its last
# digit, and the standard deviation of 1e12 plus noise of 1e-2 came out
# 0.3 % too large; values of both signs near 1e308 and an infinite value gave
# the mean NaN.
import mpmath as mp
mp.mp.dps = 40


def exact(vals):
    v = [mp.mpf(float(a)) for a in vals]
    m = sum(v) / len(v)
    return float(m), float(mp.sqrt(sum((a - m) ** 2 for a in v) / (len(v) - 1)))


far = np.random.default_rng(4)
cases = [
    ("1e12 plus noise of 1e-2", 1e12 + far.normal(size=20000) * 1e-2, 1e-9),
    ("-3e9 plus noise of 1e-4, decreasing", np.sort(-3e9 + far.normal(size=20000) * 1e-4)[::-1], 1e-9),
    ("1e9 plus noise of 1e-3", 1e9 + far.normal(size=20000) * 1e-3, 1e-9),
]
for name, vals, tol in cases:
    got = answers(dqk.run(script("d", [(float(v),) for v in vals], after="get cnt col.mean 0\nget cnt col.stddev 0\n")))
    m, sd = exact(vals)
    expect(f"{name}: mean and standard deviation as mpmath's (relative {tol:g})",
           abs(float(got["cnt col.mean 0"]) - m) <= 1e-16 * abs(m)
           and abs(float(got["cnt col.stddev 0"]) - sd) <= tol * sd, (got, m, sd))
edge = [
    ("values of both signs near 1e308", [1e308, -1e308, 1e308, -1e308], 0.0, math.inf),
    ("an infinite value", [1.0, 2.0, math.inf, 3.0], math.inf, None),
    ("a value of -Inf first", [-math.inf, 1.0, 2.0], -math.inf, None),
    ("both infinities", [math.inf, 1.0, -math.inf], None, None),
]
for name, vals, mean, sd in edge:
    got = answers(dqk.run(script("d", [(v,) for v in vals], after="get cnt col.mean 0\nget cnt col.stddev 0\n"
                                 "get cnt col.min 0\nget cnt col.max 0\n")))
    gm, gs = float(got["cnt col.mean 0"]), float(got["cnt col.stddev 0"])
    expect(f"{name}: mean {mean}, standard deviation {sd}, min and max",
           (math.isnan(gm) if mean is None else gm == mean) and (math.isnan(gs) if sd is None else gs == sd)
           and float(got["cnt col.min 0"]) == min(vals) and float(got["cnt col.max 0"]) == max(vals), got)

for p in made:
    os.unlink(p)
os.rmdir(tmp)
raise SystemExit(1 if failures else 0)
