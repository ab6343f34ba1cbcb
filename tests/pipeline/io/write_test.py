"""Writing a pipeline's rows: a CSV made here is read by one file node and
written by another, and independent readers read the output back with
every value: Stata (pandas), SPSS (pspp-convert), SAS transport (pandas),
Excel 2007 (openpyxl) and MAT-files (SciPy); Excel's row limit; database tables through the SQLite
driver, created, refused, appended and replaced, read with Python's
sqlite3; a write that fails part-way ends with its error, not done."""
import csv
import datetime
import math
import os
import sqlite3
import subprocess

import pandas as pd

import fileio as t
from fileio import expect, q

rows = [(1.5, "alpha", "lo", 10.0, datetime.datetime(2001, 2, 3, 4, 5, 6)),
        (None, "beta gamma", "hi", -3.0, datetime.datetime(1969, 12, 31, 23, 59, 59)),
        (-0.125, "Grüße", "lo", 0.5, None),      # pandas reads an XPORT zero (8 zero bytes) as 16^-65
        (1e10, "", "mid", 7.0, datetime.datetime(1960, 1, 1))]
src = t.path("src.csv")
with open(src, "w", newline="", encoding="latin-1") as f:
    w = csv.writer(f)
    w.writerow(["x", "s", "g", "n", "when"])
    for r in rows:
        w.writerow(["" if v is None else v.strftime("%m/%d/%Y %H:%M:%S") if isinstance(v, datetime.datetime)
                    else v for v in r])
IN = [("x", "double"), ("s", "string"), ("g", "factor"), ("n", "double"), ("when", "timeDate")]
READ = ["set r separate.delimiters TRUE"]


def write(ftype, out, selected=(0, 1, 2, 3), extra=(), **kw):
    lines = t.write_script(src, IN, {"file.type": ftype, "file.name": out}, selected, extra=extra)
    i = lines.index("set pipe init")
    return t.run(lines[:i] + READ + lines[i:], **kw)


def missing(v):
    return v is None or (isinstance(v, float) and math.isnan(v))


def same_rows(got, want):
    """Rows of (x, s, g, n): numbers equal or both missing; texts equal
    (an empty text stands for a missing one)."""
    if len(got) != len(want):
        return False
    for g, w in zip(got, want):
        for a, b in zip(g, w):
            if isinstance(b, float) or b is None and not isinstance(a, str):
                if missing(b) != missing(a) or (not missing(b) and float(a) != b):
                    return False
            elif (a or "") != (b or ""):
                return False
    return True


want = [r[:4] for r in rows]

# Stata, read by pandas.
out_dta = t.path("out.dta")
out = write("stata", out_dta, selected=(0, 1, 2, 3, 4))
expect("stata: done without messages", "w done = TRUE" in out and not t.messages(out, "w"), out)
df = pd.read_stata(out_dta, convert_missing=False)
got = [tuple(None if (isinstance(v, float) and math.isnan(v)) else v for v in r) for r in
       df[["x", "s", "g", "n"]].itertuples(index=False)]
expect("stata: every value", same_rows(got, want), got)
# Stata 9 files (the node's default release) keep date-times as days since
# 1960 with the time of day as the fraction.
raw = pd.read_stata(out_dta, convert_dates=False)["when"]
days = [None if r[4] is None else (r[4] - datetime.datetime(1960, 1, 1)) / datetime.timedelta(days=1) for r in rows]
expect("stata: date-times", all((d is None) == pd.isna(v) and (d is None or abs(v - d) < 1e-9)
                                for v, d in zip(raw, days)), (list(raw), days))

# SPSS, read by pspp-convert.
out_sav = t.path("out.sav")
out = write("spss", out_sav)
expect("spss: done", "w done = TRUE" in out and not t.messages(out, "w"), out)
conv = t.path("sav.csv")
# The node writes the file's texts in Latin-1 (no "external.encoding").
subprocess.run(["pspp-convert", "-e", "latin1", out_sav, conv], check=True, capture_output=True)
with open(conv, newline="", encoding="utf-8") as f:
    recs = list(csv.reader(f))
expect("spss: names", [c.lower() for c in recs[0]] == ["x", "s", "g", "n"], recs[0])
got = [(float(a) if a.strip() else None, b.strip(), c.strip(), float(d)) for a, b, c, d in recs[1:]]
expect("spss: every value", same_rows(got, want), got)

# SAS transport, read by pandas.
out_xpt = t.path("out.xpt")
out = write("sas_tpt", out_xpt)
expect("sas_tpt: done", "w done = TRUE" in out and not t.messages(out, "w"), out)
df = pd.read_sas(out_xpt, format="xport", encoding="latin-1")
got = [tuple(None if (isinstance(v, float) and math.isnan(v)) else v for v in r) for r in df.itertuples(index=False)]
expect("sas_tpt: every value", same_rows(got, want), got)

# Excel 2007, read by openpyxl, and Excel's limit of 65530 rows.
out_xlsx = t.path("out.xlsx")
out = write("excelx", out_xlsx)
import openpyxl  # noqa: E402
ws = openpyxl.load_workbook(out_xlsx).active
got = [tuple(c.value for c in r) for r in ws.iter_rows(min_row=2)]
expect("excelx: every value", same_rows(got, want), got)

big = t.path("big.csv")
with open(big, "w") as f:
    f.write("v\n" + "".join(f"{i}\n" for i in range(70000)))
lines = t.write_script(big, [("v", "double")], {"file.type": "excel", "file.name": t.path("big.xls")}, [0])
out = t.run(lines)
msgs = t.messages(out, "w")
expect("excel: 65530 rows, then the error", msgs[:2] == [
    q("tried to write more than max supported rows for this output format: 65530"),
    q("wrote max supported rows into output file")], msgs)

# MAT-file, read by SciPy.
out_mat = t.path("out.mat")
out = write("matlab", out_mat, selected=(0, 3))
import scipy.io  # noqa: E402
m = scipy.io.loadmat(out_mat)["data"]
got = [tuple(None if math.isnan(x) else float(x) for x in row) for row in m]
expect("matlab: every value", got == [(r[0], r[3]) for r in rows], got)

# Database tables through the SQLite driver.
lib = t.driver_dir()
db = t.path("t.db")
con = sqlite3.connect(db)
con.execute("CREATE TABLE strict (x REAL NOT NULL, s TEXT, n REAL)")
con.commit()
con.close()


def db_write(option, table="people"):
    lines = t.write_script(src, IN, {"file.type": "odbc", "file.name": db, "db.database": db, "db.table": table,
                                     "db.write.option": option, "db.password": "pa55word",
                                     "external.encoding": "UTF-8"}, (0, 1, 3))
    i = lines.index("set pipe init")
    return t.run(lines[:i] + READ + lines[i:], dataconv=lib)


def table_rows(table="people"):
    con = sqlite3.connect(db)
    try:
        return [tuple(r) for r in con.execute(f'SELECT * FROM "{table}"')]
    finally:
        con.close()


db_want = [(r[0], r[1] or None, r[3]) for r in rows]
out = db_write("create")
expect("db create: a new table", "w done = TRUE" in out and not t.messages(out, "w"), out)
expect("db create: its rows", same_rows(table_rows(), db_want), table_rows())
out = db_write("create")
msgs = t.messages(out, "w")
expect("db create: an existing table is refused",
       msgs == [q("can't create new table; table already exists: people")], msgs)
expect("db create: the refused table is kept", same_rows(table_rows(), db_want), table_rows())
out = db_write("append")
expect("db append: rows added", same_rows(table_rows(), db_want * 2), table_rows())
out = db_write("overwrite")
expect("db overwrite: the table replaced", same_rows(table_rows(), db_want), table_rows())
expect("the password is in no message", "pa55word" not in out, out)

# A record the database refuses ends the node with its error, not done.
out = db_write("append", table="strict")
msgs = t.messages(out, "w")
expect("db: a refused record is an error",
       "w done = FALSE" in out and len(msgs) == 1 and msgs[0].startswith(q("error writing record: ")[:-1]), out)

# Writing past the space there is (a file-size limit stands in for a full
# disk) ends with the error, the node not done and no output left behind.
out_full = t.path("full.csv")
lines = t.write_script(big, [("v", "double")], {"file.type": "ascii", "file.name": out_full}, [0])
out = t.run(lines, fsize=20000)
msgs = t.messages(out, "w")
expect("full disk: an error, not done",
       "w done = FALSE" in out and len(msgs) >= 1 and msgs[0].startswith(q("error writing record: ")[:-1]), out)
expect("full disk: no partial output", not os.path.exists(out_full), os.path.exists(out_full))

# Numbers a float does not keep (0.1, 1/3, 2^31 - 1, 1e300) into a Stata
# file: the write was refused ("can not be represented in a float"), as no
# storage-type pass runs over a pipeline's rows; they are doubles now, and
# pandas reads each one back.
nums = [0.1, 1 / 3, 2147483647.0, -2147483647.0, 1e300, None]
num_csv = t.path("nums.csv")
with open(num_csv, "w") as f:
    f.write("x\n" + "".join(("" if v is None else repr(v)) + "\n" for v in nums))
out_nums = t.path("nums.dta")
out = t.run(t.write_script(num_csv, [("x", "double")], {"file.type": "stata", "file.name": out_nums}, (0,)))
expect("stata: numbers a float does not keep, done", "w done = TRUE" in out and not t.messages(out, "w"), out)
got = [None if pd.isna(v) else float(v) for v in pd.read_stata(out_nums)["x"]] if os.path.exists(out_nums) else None
expect("stata: numbers a float does not keep, every value", got == nums, got)

# A date-time column into a dBASE table: a character field of 19 with no
# decimals (the node's 6 decimals went into the descriptor, where a
# character field keeps the high byte of its width, so that readers took it
# as 6 x 256 + 19 bytes and our reader refused the table); dbfread reads
# the field and its texts, and the node reads the table back.
import dbfread  # noqa: E402
out_dbf = t.path("when.dbf")
out = write("dbase", out_dbf, selected=(0, 4))
expect("dbase date-time: done", "w done = TRUE" in out, out)
fields = [(f.name, f.type, f.length, f.decimal_count) for f in dbfread.DBF(out_dbf).fields]
expect("dbase date-time: a character field of 19, no decimals", fields[1] == ("WHEN", "C", 19, 0), fields)
texts = [r["WHEN"] for r in dbfread.DBF(out_dbf)]
expect("dbase date-time: dbfread reads the texts",
       texts == ["2/03/2001 04:05:06", "12/31/1969 23:59:59", "", "1/01/1960 00:00:00"], texts)
out = t.run(t.read_script({"file.type": "dbase", "file.name": out_dbf}, [("X", "double"), ("WHEN", "string")]))
expect("dbase date-time: the node reads the table back", "f done = TRUE" in out and not t.messages(out), out)

# Times with fractions of a second into text outputs, which write them to
# the second: said once for the column (they were cut silently); whole
# seconds say nothing.  Python's csv reads the texts.
for label, stamps, said in (("fractions", ["12/31/1959 23:59:59.5", "01/01/1970 00:00:01.25"], True),
                            ("whole seconds", ["12/31/1959 23:59:59", "01/01/1970 00:00:01"], False)):
    ms_csv = t.path("ms.csv")
    with open(ms_csv, "w") as f:
        f.write("t,n\n" + "".join(f"{s},{i}\n" for i, s in enumerate(stamps)))
    for ftype in ("ascii", "html", "dbase"):
        out_ms = t.path("ms_out." + ftype)
        out = t.run(t.write_script(ms_csv, [("t", "timeDate"), ("n", "double")],
                                   {"file.type": ftype, "file.name": out_ms}, (0, 1)))
        file = {"ascii": "delimited text file", "html": "HTML table", "dbase": "dBASE table"}[ftype]
        name = "T" if ftype == "dbase" else "t"
        warned = [m for m in t.messages(out, "w") if "fractions of a second" in m]
        want = [q(f"WARNING: Variable {name} holds times with fractions of a second; the {file} writes them "
                  "to the second.")] if said else []
        expect(f"{ftype}, {label}: said as it should be", "w done = TRUE" in out and warned == want, out)
    with open(t.path("ms_out.ascii"), newline="") as f:
        got = [r[0] for r in list(csv.reader(f))[1:]]
    expect(f"ascii, {label}: the times to the second", got == ["12/31/1959 23:59:59", "01/01/1970 00:00:01"], got)

# An Epi Info file keeps six decimals and dates only: a number it rounds
# and a time of day it drops are said once for their column (both were
# lost silently); values it keeps say nothing.  The file's data lines are
# read as the text they are.
for label, rows_in, said in (("lost", ["0.3333333333333333,01/01/1960 12:00:00", "2.5,01/01/1970 00:00:00"], True),
                             ("kept", ["0.25,01/01/1960 00:00:00", "2.5,01/01/1970 00:00:00"], False)):
    epi_csv = t.path("epi.csv")
    with open(epi_csv, "w") as f:
        f.write("x,t\n" + "".join(r + "\n" for r in rows_in))
    out_rec = t.path("out.rec")
    out = t.run(t.write_script(epi_csv, [("x", "double"), ("t", "timeDate")],
                               {"file.type": "epi", "file.name": out_rec}, (0, 1)))
    msgs = t.messages(out, "w")
    want = [q("WARNING: A value of variable <X> has more digits than its Epi Info field keeps; 0.3333333333333333 "
              "is written as 0.333333"),
            q("WARNING: Variable <T> holds times of day; the Epi Info file keeps the date only")] if said else []
    expect(f"epi, values {label}: said as it should be", "w done = TRUE" in out and msgs == want, msgs)
    with open(out_rec) as f:
        data = [line.strip().rstrip("!") for line in f.read().splitlines()[3:]]
    first = "0.33333301/01/1960" if said else "0.25000001/01/1960"
    expect(f"epi, values {label}: the data lines", data == [first, "2.50000001/01/1970"], data)

t.finish()
