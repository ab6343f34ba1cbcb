"""Reading files into a pipeline: a CSV written by Python's csv module
arrives with every value; Stata files written by pandas give the record
ranges, the row limit, both sampling modes (the fraction against a Python
model of the generator), the filter and date-times; an SPSS file written
by PSPP gives a labelled variable as its label in a factor column and as
its number in a double one; Latin-1 texts arrive as UTF-8; a path in UTF-8
longer than 500 bytes opens the file it names."""
import csv
import datetime
import os
import subprocess

import pandas as pd

import fileio as t
from fileio import expect, q


def model_draws(seed, n):
    e = (seed << 20) & (2 ** 64 - 1)
    c = 1803752341 * pow(69069, e, 2 ** 32) % 2 ** 32
    s = 0xDC5E45A0
    out = []
    while len(out) < n:
        c = 69069 * c % 2 ** 32
        u = s ^ (s >> 15)
        s = (u ^ (u << 17)) % 2 ** 32
        r = (s ^ c) >> 1
        if r:
            out.append(r * 2.0 ** -31)
    return out


def num(x):
    return "%.17g" % x


# --- A CSV from Python's csv module, every value --------------------------------
rows = [[1.5, "plain", "a"], [-2.25, 'with, comma', "b"], [1e-300, 'say "hi"', "a"], [None, "", "c"],
        [123456789.125, "last", None]]
p = t.path("data.csv")
with open(p, "w", newline="") as f:
    w = csv.writer(f)
    w.writerow(["x", "s", "g"])
    for r in rows:
        w.writerow(["" if v is None else v for v in r])
csv_props = {"file.type": "ascii", "file.name": p, "separate.delimiters": 1}   # ",," is an empty field
out = t.run(t.read_script(csv_props, [(None, "double"), (None, "string"), (None, "factor")], chunk=2))
want = [[num(x) if x is not None else "NA", q(s), q(g) if g else "NA"] for x, s, g in rows]
got = t.dump_rows(out)
# An empty text field is missing; with "read.string.na" it is the kit's NA.
want[3][1] = "NA"
expect("csv: every value in chunks of 2", got == want, (got, want))
expect("csv: columns take the file's names", 'buf column.name 1 = string "s"' in
       t.run(t.read_script({"file.type": "ascii", "file.name": p}, [(None, "double")] * 3,
                           extra=["get buf column.name 1"])), "")

# Output columns named in another order pick their variables by name; an
# empty text with "read.string.na" off is the empty text in a string column
# but NA in a factor column.
out = t.run(t.read_script(dict(csv_props, **{"read.string.na": 0}),
                          [("g", "factor"), ("s", "string"), ("s", "factor"), ("x", "double")]))
got = t.dump_rows(out)
expect("csv: columns by name", [r[3] for r in got] == [num(r[0]) if r[0] is not None else "NA" for r in rows] and
       got[0][:2] == ['"a"', '"plain"'], got)
expect("csv: missing text without read.string.na", got[3][1] == '""' and got[3][2] == "NA", got[3])

# --- Stata files from pandas --------------------------------------------------------
n = 20
stata = t.path("twenty.dta")
base = datetime.datetime(2001, 2, 3, 4, 5, 6)
df = pd.DataFrame({"x": [float(i) for i in range(1, n + 1)],
                   "when": [base + datetime.timedelta(days=i, milliseconds=250 * i) for i in range(n)]})
df.to_stata(stata, write_index=False, version=114, convert_dates={"when": "tc"})
epoch = datetime.datetime(1970, 1, 1)
ms = [round((v - epoch).total_seconds() * 1000) for v in df["when"]]


def xs(settings, chunk=1000):
    s = {"file.type": "stata", "file.name": stata}
    s.update(settings)
    return [float(r[0]) for r in t.dump_rows(t.run(t.read_script(s, [("x", "double")], chunk=chunk)))]


cases = [  # (name, settings, chunk, expected x values)
    ("all records", {}, 7, list(range(1, 21))),
    ("start.row 5, end.row 9", {"start.row": 5, "end.row": 9}, 1000, [6, 7, 8, 9, 10]),
    ("start.row 5", {"start.row": 5}, 3, list(range(6, 21))),
    ("max.rows 4, chunks of 1000", {"max.rows": 4}, 1000, [1, 2, 3, 4]),
    ("sample.each.n 3", {"sample.each.n": 3}, 1000, [1, 4, 7, 10, 13, 16, 19]),
    ("sample.fraction 0", {"sample.fraction": 0.0}, 1000, []),
    ("sample.fraction 1", {"sample.fraction": 1.0}, 1000, list(range(1, 21))),
    ("sample.fraction 0.5 seed 7", {"sample.fraction": 0.5, "seed": 7}, 1000,
     [i + 1 for i, d in enumerate(model_draws(7, 20)) if d <= 0.5]),
    ("filter", {"filter": "x > 15"}, 1000, [16, 17, 18, 19, 20]),
]
for name, settings, chunk, want in cases:
    got = xs(settings, chunk)
    expect(f"stata: {name}", got == [float(v) for v in want], got)

out = t.run(t.read_script({"file.type": "stata", "file.name": stata}, [("when", "timeDate"), ("when", "double")]))
got = t.dump_rows(out)
expect("stata: date-times to kit milliseconds", [int(r[0]) for r in got] == ms, ([r[0] for r in got[:3]], ms[:3]))
expect("stata: date-times into a double column are the kit's days",
       all(abs(float(r[1]) - m / 86400000) < 1e-9 for r, m in zip(got, ms)), got[:2])

# --- A labelled SPSS variable from PSPP ------------------------------------------------
sav = t.path("labels.sav")
syntax = t.path("labels.sps")
open(syntax, "w").write(f"""DATA LIST FREE / grade (F2.0) score (F8.2).
BEGIN DATA
1 2.5
2 3.5
3 4.5
END DATA.
VALUE LABELS grade 1 'low' 2 'middle' 3 'high'.
SAVE OUTFILE='{sav}'.
""")
subprocess.run(["pspp", "-b", syntax], check=True, capture_output=True, cwd=t.TMP)
for name, settings, cols, want in [
        ("label in a factor", {}, [("grade", "factor"), ("score", "double")],
         [['"low"', "2.5"], ['"middle"', "3.5"], ['"high"', "4.5"]]),
        ("number in a double", {}, [("grade", "double")], [["1"], ["2"], ["3"]]),
        ("value.label.as.number", {"value.label.as.number": 1}, [("grade", "factor")], [['"1"'], ['"2"'], ['"3"']])]:
    s = {"file.type": "spss", "file.name": sav}
    s.update(settings)
    got = t.dump_rows(t.run(t.read_script(s, cols)))
    expect(f"spss: {name}", got == want, got)

# --- SAS transport numbers read as time-dates are SAS seconds ------------------------
# The file is written by the node (the write test reads that writer's output
# with pandas); 86400 seconds from 1960-01-01 is 1960-01-02, 3652 days
# before 1970.
secs = t.path("secs.csv")
open(secs, "w").write("v\n0\n86400\n-86400\n")
xpt = t.path("secs.xpt")
t.run(t.write_script(secs, [("v", "double")], {"file.type": "sas_tpt", "file.name": xpt}, [0]))
out = t.run(t.read_script({"file.type": "sas_tpt", "file.name": xpt}, [("V", "timeDate")]))
got = [int(r[0]) for r in t.dump_rows(out)]
expect("sas transport: seconds as time-dates", got == [-3653 * 86400000, -3652 * 86400000, -3654 * 86400000], got)
expect("sas transport: the information", q("reading 1 numeric columns as dates, using SAS convention "
                                           "(seconds since 1/1/1960 00:00:00)") in t.messages(out), t.messages(out))

# --- Encodings and file names ------------------------------------------------------------
latin = t.path("latin1.csv")
open(latin, "wb").write("name,Größe\nJürgen,1\n".encode("latin-1"))
got = t.dump_rows(t.run(t.read_script({"file.type": "ascii", "file.name": latin},
                                      [(None, "string"), ("Größe", "double")])))
expect("latin-1 texts arrive as UTF-8", got == [[q("Jürgen"), "1"]], got)
utf = t.path("utf8.csv")
open(utf, "wb").write("name,n\nJürgen,1\n".encode("utf-8"))
got = t.dump_rows(t.run(t.read_script({"file.type": "ascii", "file.name": utf, "external.encoding": "UTF-8"},
                                      [(None, "string"), (None, "double")])))
expect("utf-8 texts with external.encoding", got == [[q("Jürgen"), "1"]], got)

deep = os.path.join(t.TMP, "verzeichnis_ä", *(["sehr_langer_ordnername_" + "x" * 40] * 9))
os.makedirs(deep)
long_path = os.path.join(deep, "daten_ü.csv")
open(long_path, "w").write("v\n42\n")
expect("the long path is over 500 bytes", len(long_path.encode()) > 500, len(long_path.encode()))
got = t.dump_rows(t.run(t.read_script({"file.type": "ascii", "file.name": long_path}, [(None, "double")])))
expect("a long UTF-8 path opens its file", got == [["42"]], got)

# --- Empty fields of delimited text stay in their columns ----------------------------
# With "separate.delimiters" left alone, an empty field between two delimiters
# is a missing value in its own column, as pandas reads the same file; runs of
# blanks still count as one, and an explicit FALSE still combines.
cars = "car,speed,dist\na,4,2\ng,,34\nh,15,\n,,\nk,7,9\n"
for name, delim, text in [("comma", ",", cars), ("sensed comma", None, cars),
                          ("semicolon", ";", cars.replace(",", ";")), ("bar", "|", cars.replace(",", "|")),
                          ("tab", "\\\t", cars.replace(",", "\t"))]:
    p = t.path("empty_fields.txt")
    open(p, "w").write(text)
    sep = {",": ",", None: ",", ";": ";", "|": "|"}.get(delim, "\t")
    df = pd.read_csv(p, sep=sep, keep_default_na=False, na_values=[""])
    want = [[q(c) if isinstance(c, str) else "NA", *("NA" if pd.isna(v) else num(v) for v in (s_, d_))]
            for c, s_, d_ in zip(df["car"], df["speed"], df["dist"])]
    settings = {"file.type": "ascii", "file.name": p}
    if delim is not None:
        settings["delimiter"] = delim
    got = t.dump_rows(t.run(t.read_script(settings, [(None, "string"), (None, "double"), (None, "double")])))
    expect(f"empty fields, {name}: as pandas reads them", got == want, (got, want))
p = t.path("empty_fields.csv")
open(p, "w").write(cars)
out = t.run(t.read_script({"file.type": "ascii", "file.name": p, "separate.delimiters": 0},
                          [(None, "string"), (None, "double"), (None, "double")], extra=["get f separate.delimiters"]))
expect("empty fields: an explicit FALSE combines runs", t.dump_rows(out)[1] == ['"g"', "34", "NA"] and
       "f separate.delimiters = FALSE" in out, out)
out = t.run(t.read_script({"file.type": "ascii", "file.name": p}, [(None, "string")],
                          extra=["get f separate.delimiters"]))
expect("empty fields: unset, the property reads TRUE for a comma", "f separate.delimiters = TRUE" in out, out)
p = t.path("aligned.txt")
open(p, "w").write("a b c\n1   2  3\n4 5    6\n")
for delim, name in [(" ", "one blank"), (None, "sensed blank")]:
    settings = {"file.type": "ascii", "file.name": p}
    if delim:
        settings["delimiter"] = delim
    out = t.run(t.read_script(settings, [(None, "double")] * 3, extra=["get f separate.delimiters"]))
    expect(f"aligned text, {name}: runs of blanks count as one",
           t.dump_rows(out) == [["1", "2", "3"], ["4", "5", "6"]], out)

# --- Texts that are not numbers in a column read as doubles -----------------------
# One word makes the library sense the column as text; the words (and NA and
# nan) were each read as 0 (a blank field is the library's missing value), which a model took for a value; they
# are missing now, with one warning a column.  Numbers read as before, as
# pandas reads them.
p = t.path("words.csv")
open(p, "w").write('x,y\n1.5,2\nabc,3\nNA,4\nnan,5\n" ",6\n-2e3,7\n0x10,8\n 12,9\n')
out = t.run(t.read_script({"file.type": "ascii", "file.name": p}, [(None, "double"), (None, "double")]))
want = [["1.5", "2"], ["NA", "3"], ["NA", "4"], ["NA", "5"], ["NA", "6"], ["-2000", "7"], ["16", "8"], ["12", "9"]]
expect("words in a number column: missing, not 0", t.dump_rows(out) == want, (t.dump_rows(out), want))
expect("words in a number column: one warning", t.messages(out) == [
    '"reading column x, 3 values that are not numbers were read as missing"'], t.messages(out))
expect("words in a number column: none for a column of numbers", "reading column y" not in out, out)

t.finish()
