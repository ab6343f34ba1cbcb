"""Previews and table lists: a CSV's names, kit types and first values; a
Latin-1 name with umlauts answers its UTF-8 form; a labelled SPSS
variable previews as its label through all three value reads; a failed
preview answers the empty text and NA; a database's tables through the
SQLite driver; a workbook's sheet names."""
import sqlite3
import subprocess

import fileio as t
from fileio import expect, q


def answers(out, obj="f"):
    got = {}
    for line in out.splitlines():
        if line.startswith(f"{obj} ") and " = " in line:
            k, v = line[len(obj) + 1:].split(" = ", 1)
            got[k] = v
    return got


def preview(settings, queries, dataconv=None):
    lines = ["new f DQKProcFile", "set f preview.flag TRUE"] + t.props("f", settings) + ["set f init", "messages f"]
    return t.run(lines + [f"get f {x}" for x in queries], dataconv=dataconv)


csv = t.path("p.csv")
open(csv, "wb").write("id,Straße,when\n7,Jürgen,01/02/2003\n8,Anna,12/31/1999\n".encode("latin-1"))
out = preview({"file.type": "ascii", "file.name": csv},
              ["input.column.count"] + [f"input.column.{k} {i}" for i in range(3) for k in ("name", "type")] +
              ["preview.read.row", "preview.read.string 1", "preview.read.double 0", "preview.read.timeDate 2",
               "preview.read.row", "preview.read.string 0", "preview.read.row", "input.column.name 3"])
a = answers(out)
expect("preview: count", a.get("input.column.count") == "int 3", a)
expect("preview: names, the Latin-1 one as UTF-8",
       [a.get(f"input.column.name {i}") for i in range(3)] == ['string "id"', "string " + q("Straße"),
                                                                'string "when"'], a)
expect("preview: kit types", [a.get(f"input.column.type {i}") for i in range(3)] ==
       ['string "double"', 'string "string"', 'string "timeDate"'], a)
expect("preview: first record", a.get("preview.read.string 1") == "string " + q("Jürgen") and
       a.get("preview.read.double 0") == "double 7" and
       a.get("preview.read.timeDate 2") == "int64 1041465600000", a)   # 2003-01-02 in ms since 1970
expect("preview: second record, then the end",
       a.get("preview.read.string 0") == 'string "8"' and a.get("preview.read.row") == "FALSE", a)
expect("preview: a name out of range is empty", a.get("input.column.name 3") == 'string ""', a)

# A failed preview answers without the library.
out = preview({"file.type": "ascii", "file.name": t.path("missing.csv")},
              ["input.column.count", "preview.read.row", "preview.read.string 0", "preview.read.double 0",
               "preview.read.timeDate 0", "input.column.print.width 0"])
a = answers(out)
expect("failed preview", a.get("input.column.count") == "int -1" and a.get("preview.read.row") == "FALSE" and
       a.get("preview.read.string 0") == 'string ""' and a.get("preview.read.double 0").startswith("double nan") and
       a.get("preview.read.timeDate 0") == "int64 9223372036854775807" and
       a.get("input.column.print.width 0") == "int 0", a)

# A labelled SPSS variable previews as its label, whatever value.label.as.number says.
sav, sps = t.path("l.sav"), t.path("l.sps")
open(sps, "w").write(f"DATA LIST FREE / g (F2.0).\nBEGIN DATA\n2\nEND DATA.\n"
                     f"VALUE LABELS g 1 'one' 2 '2.5'.\nSAVE OUTFILE='{sav}'.\n")
subprocess.run(["pspp", "-b", sps], check=True, capture_output=True, cwd=t.TMP)
for flag in (0, 1):
    a = answers(preview({"file.type": "spss", "file.name": sav, "value.label.as.number": flag},
                        ["input.column.type 0", "preview.read.row", "preview.read.string 0", "preview.read.double 0"]))
    expect(f"spss label previews as text (value.label.as.number {flag})",
           a.get("preview.read.string 0") == 'string "2.5"' and a.get("preview.read.double 0") == "double 2.5" and
           a.get("input.column.type 0") == ('string "factor"' if flag == 0 else 'string "double"'), a)

# Tables of a database.
lib = t.driver_dir()
db = t.path("tables.db")
con = sqlite3.connect(db)
con.execute("CREATE TABLE alpha (x REAL)")
con.execute("CREATE TABLE beta (y TEXT)")
con.commit()
con.close()
lines = ["new f DQKProcFile", "set f table.name.flag TRUE"] + t.props("f", {"file.type": "odbc", "db.database": db,
                                                                             "file.name": db}) + ["set f init"]
a = answers(t.run(lines + ["get f table.name.count", "get f table.name.string 0", "get f table.name.string 1",
                           "get f table.name.string -1"], dataconv=lib))
names = sorted([a.get("table.name.string 0"), a.get("table.name.string 1")])
expect("tables: count and names", a.get("table.name.count") == "int 2" and
       names == ['string "alpha"', 'string "beta"'] and a.get("table.name.string -1") == 'string ""', a)

# Sheet names of a workbook without names for its sheets.
import openpyxl  # noqa: E402
xls = t.path("book.xlsx")
wb = openpyxl.Workbook()
wb.active.append(["a"])
wb.active.append([1])
wb.save(xls)
a = answers(preview({"file.type": "excelx", "file.name": xls}, ["get.num.excel.pages", "get.excel.page.name 0"]))
expect("sheet names", a.get("get.num.excel.pages") == "int 1" and
       a.get("get.excel.page.name 0") in ('string "Sheet"', 'string "Sheet1"'), a)

t.finish()
