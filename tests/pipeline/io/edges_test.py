"""The file node at its edges: outputs that are links, folders, paths with
no folder, full devices and FIFOs; the sheet of an Excel 2007 workbook
chosen by name or number; dates of delimited text and of workbooks that
the dictionary did not settle as dates, read into a timeDate column; the
conversion library's warnings (strings cut to what a format holds, names
changed, fields that are not numbers or dates) reach the node's messages;
files cut short and text whose quote never closes end with an error that
says what, not with fewer rows passed off as the whole file.
Independent readers (pandas, openpyxl, Python's datetime) give the values."""
import csv
import datetime
import os
import subprocess
import threading

import openpyxl
import pandas as pd

import fileio as t
from fileio import expect, q

EPOCH = datetime.datetime(1970, 1, 1)


def ms(d):
    return round((d - EPOCH).total_seconds() * 1000)


# --- Where the output goes ---------------------------------------------------------
src = t.path("src.csv")
open(src, "w").write("x,s\n1.5,abc\n-2.25,def\n,ghi\n")
IN = [("x", "double"), ("s", "string")]
want_rows = [(1.5, "abc"), (-2.25, "def"), (None, "ghi")]


def write(ftype, out):
    o = t.run(t.write_script(src, IN, {"file.type": ftype, "file.name": out}, (0, 1)))
    return o, t.messages(o, "w")


def csv_rows(p):
    df = pd.read_csv(p)
    return [(None if pd.isna(x) else float(x), s) for x, s in zip(df["x"], df["s"])]


def stata_rows(p):
    df = pd.read_stata(p)
    return [(None if pd.isna(x) else float(x), s) for x, s in zip(df["x"], df["s"])]


def xlsx_rows(p):
    with open(p, "rb") as f:                       # openpyxl goes by the name's extension otherwise
        ws = openpyxl.load_workbook(f).active
    return [tuple(c.value for c in r) for r in ws.iter_rows(min_row=2)]


readers = {"ascii": csv_rows, "stata": stata_rows, "excelx": xlsx_rows}
for ftype, reader in readers.items():
    # A link to a file there, a link to a file not there yet, a relative one:
    # the file the link names is written, the link stays.
    for case in ("existing", "missing", "relative"):
        d = t.path(f"links_{ftype}_{case}")
        os.makedirs(d)
        target = os.path.join(d, "target.out")
        if case == "existing":
            open(target, "w").write("old contents\n")
        link = os.path.join(d, "link.out")
        os.symlink("target.out" if case == "relative" else target, link)
        out, msgs = write(ftype, link)
        ok = "w done = TRUE" in out and not msgs and os.path.islink(link) and os.path.isfile(target)
        expect(f"{ftype}: a link ({case} target) is followed", ok and reader(target) == want_rows,
               (msgs, os.path.islink(link), os.path.exists(target)))
    # A folder and a path whose folder is not there: the error says why.
    d = t.path(f"folder_{ftype}")
    os.makedirs(d)
    out, msgs = write(ftype, d)
    expect(f"{ftype}: a folder is refused with its reason",
           "w done = FALSE" in out and msgs[:2] == [q(f"can't open file: {d}"), q("Is a directory")], msgs)
    nodir = t.path(f"nowhere_{ftype}")
    out, msgs = write(ftype, os.path.join(nodir, "x.out"))
    expect(f"{ftype}: a path with no folder names the missing folder",
           "w done = FALSE" in out and msgs[:2] == [q(f"can't open file: {nodir}/x.out"),
                                                    q(f"No such file or directory: {nodir}")], msgs)
    expect(f"{ftype}: nothing made for the path with no folder", not os.path.exists(nodir), nodir)

# A full device (made here: the system's /dev is left alone) fails the write,
# and the device stays a device.
full = t.path("full")
try:
    os.mknod(full, 0o666 | 0o020000, os.makedev(1, 7))
except PermissionError:
    print("skip: no permission to make a device node")
    full = None
if full:
    for ftype in readers:
        out, msgs = write(ftype, full)
        expect(f"{ftype}: a full device is a failure, not done",
               "w done = FALSE" in out and msgs and msgs[0].startswith(q("error writing record: ")[:-1]), msgs)
        expect(f"{ftype}: the device stays", os.path.exists(full) and not os.path.isfile(full), full)

# A FIFO with a reader gets the text, in place.
fifo = t.path("fifo")
os.mkfifo(fifo)
got = []


def drain():
    with open(fifo, "rb") as f:
        got.append(f.read())


th = threading.Thread(target=drain)
th.start()
out, msgs = write("ascii", fifo)
th.join(60)
expect("ascii: a FIFO is written in place", "w done = TRUE" in out and not msgs and got and
       got[0] == b'"x","s"\n1.5,"abc"\n-2.25,"def"\n,"ghi"\n', (msgs, got))

# --- The sheet of an Excel 2007 workbook ---------------------------------------------
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "first"
ws.append(["v"])
ws.append([1.0])
for k, name in enumerate(["Données été", "x&y<z>", "'quoted'"], start=2):
    s = wb.create_sheet(name)
    s.append(["v"])
    s.append([float(k)])
book = t.path("sheets.xlsx")
wb.save(book)
for name, settings, want, err in [
        ("by name", {"excel.page.name": "Données été"}, [["2"]], None),
        ("by an odd name", {"excel.page.name": "x&y<z>"}, [["3"]], None),
        ("by number", {"excel.page.num": 3}, [["4"]], None),
        ("number over name", {"excel.page.num": 2, "excel.page.name": "first"}, [["3"]], None),
        ("a name no sheet has", {"excel.page.name": "nope"}, [], "Specified worksheet not found.")]:
    s = {"file.type": "excelx", "file.name": book, "external.encoding": "UTF-8"}
    s.update(settings)
    out = t.run(t.read_script(s, [(None, "double")]))
    msgs = t.messages(out)
    expect(f"excelx sheet {name}", t.dump_rows(out) == want and (msgs[:1] == [q(err)] if err else not msgs),
           (t.dump_rows(out), msgs))

lines = ["new f DQKProcFile"] + t.props("f", {"file.type": "excelx", "file.name": book, "preview.flag": 1,
                                              "external.encoding": "UTF-8"}) + ["set f init", "get f get.num.excel.pages"]
lines += [f"get f get.excel.page.name {i}" for i in (-1, 0, 2, 3, 4)]
out = t.run(lines)
expect("excelx sheet names, none for a sheet not there", [ln.split(" = ", 1)[1] for ln in out.splitlines()
                                                          if ln.startswith("f get.")] ==
       ["int 4", 'string ""', "string " + q("first"), "string " + q("x&y<z>"), "string " + q("'quoted'"),
        'string ""'], out)

# --- Dates the dictionary did not settle, into a timeDate column -----------------------
# One value that is not a date makes the library sense the column as text;
# without a converter every text was the time-date 0 (1970-01-01).  The
# dates arrive now, the rest is missing.
dates = ["01/02/2001 03:04:05", "02/30/2001 00:00:00", "foo", "", "01/01/0001 00:00:00",
         "12/31/9999 23:59:59", "02/29/1900 00:00:00", "02/29/2000 00:00:00", "01/01/1850 12:00:00"]
p = t.path("dates.csv")
open(p, "w").write("d,n\n" + "".join(f"{d},{i}\n" for i, d in enumerate(dates)))


def py_ms(text):
    try:
        return str(ms(datetime.datetime.strptime(text, "%m/%d/%Y %H:%M:%S")))
    except ValueError:
        return "NA"


out = t.run(t.read_script({"file.type": "ascii", "file.name": p}, [(None, "timeDate"), (None, "double")]))
got = [r[0] for r in t.dump_rows(out)]
expect("csv: dates among texts arrive as dates", got == [py_ms(d) for d in dates], (got, [py_ms(d) for d in dates]))
# A file of dates only: the names row is taken for data and is missing.
p = t.path("dates_only.csv")
open(p, "w").write("when\n01/02/2001\n12/31/1899\n01/01/2101\n")
got = [r[0] for r in t.dump_rows(t.run(t.read_script({"file.type": "ascii", "file.name": p}, [(None, "timeDate")])))]
want = ["NA"] + [str(ms(datetime.datetime(*d))) for d in [(2001, 1, 2), (1899, 12, 31), (2101, 1, 1)]]
expect("csv: a column of dates only", got == want, (got, want))

wb = openpyxl.Workbook()
ws = wb.active
cells = [datetime.datetime(2001, 1, 2, 3, 4, 5), "not a date", datetime.datetime(1850, 1, 1), None]
ws.append(["d", "n"])
for i, c in enumerate(cells):
    ws.append([c, i])
book = t.path("dates.xlsx")
wb.save(book)
out = t.run(t.read_script({"file.type": "excelx", "file.name": book}, [(None, "timeDate"), (None, "double")]))
got = [r[0] for r in t.dump_rows(out)]
want = [str(ms(c)) if isinstance(c, datetime.datetime) else "NA" for c in cells]
expect("excelx: date cells among texts arrive as dates", got == want, (got, want))

# Texts no converter reads (dates written as text in a workbook) are missing,
# not 1970-01-01; from an Excel sheet they are counted; previews answer NA.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["d", "n"])
ws.append(["01/02/2001", 1])
ws.append(["zzz", 2])
book = t.path("text_dates.xlsx")
wb.save(book)
s = {"file.type": "excelx", "file.name": book}
lines = ["new f DQKProcFile"] + t.props("f", dict(s, **{"preview.flag": 1})) + [
    "set f init", "get f input.column.type 0", "get f preview.read.row", "get f preview.read.timeDate 0"]
prev = t.run(lines)
expect("excelx: a text column previews as no date",
       'f input.column.type 0 = string "string"' in prev and "f preview.read.timeDate 0 = int64 9223372036854775807"
       in prev, prev)
out = t.run(t.read_script(s, [(None, "timeDate"), (None, "double")]))
expect("excelx: texts into a timeDate column are missing", [r[0] for r in t.dump_rows(out)] == ["NA", "NA"],
       t.dump_rows(out))
xls = t.path("texts.xls")
t.run(t.write_script(src, IN, {"file.type": "excel", "file.name": xls}, (1,)))
out = t.run(t.read_script({"file.type": "excel", "file.name": xls, "vnames": 1}, [("s", "timeDate")]))
expect("excel: texts into a timeDate column are missing and counted",
       t.dump_rows(out) == [["NA"]] * 3 and t.messages(out) == [
           q("reading column s, 3 texts were read as missing: no converter reads dates from texts")],
       (t.dump_rows(out), t.messages(out)))

# --- What the library says reaches the node's messages -----------------------------
# A string column wider than the format holds is cut by the library, which
# says so; the node passed that on to no one, and the values were cut silently.
long_src = t.path("long.csv")
open(long_src, "w").write("n,s\n1," + "y" * 300 + "\n")


def por_rows(p):
    conv = t.path("por.csv")
    subprocess.run(["pspp-convert", p, conv], check=True, capture_output=True)
    with open(conv, newline="") as f:
        return list(csv.reader(f))[1:]


for ftype, ext, limit, file, name, read in [
        ("stata", "dta", 244, "Stata file", "s", lambda p: pd.read_stata(p)["s"][0]),
        ("sas_tpt", "xpt", 200, "SAS transport file", "S", lambda p: pd.read_sas(p, format="xport",
                                                                                 encoding="latin-1")["S"][0]),
        ("spssp", "por", 255, "SPSS portable file", "s", lambda p: por_rows(p)[0][0])]:
    out_p = t.path("long." + ext)
    lines = t.write_script(long_src, [("n", "double"), ("s", "string")], {"file.type": ftype, "file.name": out_p},
                           (1,))
    lines = [ln.replace("column.string.bytes 1 64", "column.string.bytes 1 401") for ln in lines]
    out = t.run(lines)
    msgs = t.messages(out, "w")
    warning = q(f"WARNING: String variable {name} is 400 characters wide; the {file} holds {limit}, "
                f"so its values are cut to {limit} characters.")
    value = read(out_p).strip()
    expect(f"{ftype}: the cut string is said", "w done = TRUE" in out and warning in msgs and
           value == "y" * limit, (msgs, len(value)))
# A field past the lines the dictionary looked at that is not a number, or a
# date that is not one, is missing, and the library's count is said.
p = t.path("late_word.csv")
open(p, "w").write("x,y\n" + "".join(f"{i},{i}\n" for i in range(40)) + "abc,40\n41,41\n")
out = t.run(t.read_script({"file.type": "ascii", "file.name": p}, [(None, "double"), (None, "double")]))
expect("csv: a late word in a number column is said", t.dump_rows(out)[40] == ["NA", "40"] and t.messages(out) == [
    q("Warning: a value of variable x is not a number and is read as missing (record 41, line 42); "
      "the column's type was set from the lines read for the dictionary")], t.messages(out))
p = t.path("dates.csv")
out = t.run(t.read_script({"file.type": "ascii", "file.name": p}, [(None, "timeDate"), (None, "double")]))
expect("csv: the dates that are not dates are counted", t.messages(out) == [
    q("Warning: 3 values of variable d are not dates and are read as missing (the first in record 2, line 3); "
      "the column's type was set from the lines read for the dictionary")], t.messages(out))

# --- Files cut short ------------------------------------------------------------------
# An SPSS portable file made by PSPP and a SAS transport file, each cut part
# way: they were read as complete files with fewer rows (the transport file
# as none), or failed with an empty message.
syntax = t.path("cut.sps")
por = t.path("cut.por")
open(syntax, "w").write("DATA LIST FREE / x (F8.2) s (A4).\nBEGIN DATA\n1.5 a\n2 bb\n3 c\nEND DATA.\n"
                        f"EXPORT OUTFILE='{por}'.\n")
subprocess.run(["pspp", "-b", syntax], check=True, capture_output=True, cwd=t.TMP)
xpt = t.path("cut.xpt")
t.run(t.write_script(src, IN, {"file.type": "sas_tpt", "file.name": xpt}, (0, 1)))
for ftype, whole, cut, detail in [
        ("spssp", por, 590, "SPSS portable file is damaged or cut short: variable X of record 2 cannot be read"),
        ("sas_tpt", xpt, 1160, "SAS transport file is damaged: it ends part way through an 80-byte record"),
        # cut in the variables' descriptions: the library answers with no message
        ("sas_tpt", xpt, 400, "record 1 of the input could not be read")]:
    data = open(whole, "rb").read()
    p = t.path(f"cut_{ftype}_{cut}")
    open(p, "wb").write(data[:cut])
    out = t.run(t.read_script({"file.type": ftype, "file.name": p}, [(None, "double"), (None, "string")]))
    msgs = t.messages(out)
    expect(f"{ftype} cut at {cut}: an error that says what", "f done = FALSE" in out and len(msgs) == 1 and
           msgs[0].startswith(q("execute: error on read record: " + detail)[:-1]), msgs)

# A quote that never closes took the rest of the file into one field and
# the records after it were lost without a word; pandas refuses such a file
# too ("EOF inside string").  In the lines the dictionary reads, and after.
for name, text, err in [
        ("in the dictionary's lines", 'a,b\n1,"x\n2,y\n3,z\n',
         "A quoted field has no closing quote: the file ends inside it (file: {p})"),
        ("after them", "a,b\n" + "".join(f"{i},w\n" for i in range(40)) + '40,"x\n41,y\n',
         "execute: error on read record: A quoted field has no closing quote: the file ends inside it")]:
    p = t.path("unbalanced.csv")
    open(p, "w").write(text)
    try:
        pd.read_csv(p)
        refused = False
    except Exception:
        refused = True
    out = t.run(t.read_script({"file.type": "ascii", "file.name": p}, [(None, "double"), (None, "string")]))
    expect(f"csv: an unclosed quote {name} is an error", refused and "f done = FALSE" in out and
           t.messages(out)[:1] == [q(err.format(p=p))], t.messages(out))

# A writer whose input never ends (the reader before it fails part way)
# holds only some rows: the output was put in the file's place all the
# same, a Stata file of the rows so far that read as a whole one.  Now
# nothing takes the path, and a file there stays as it was.
bad = t.path("fails_late.csv")
open(bad, "w").write("x,s\n" + "".join(f"{i},w\n" for i in range(40)) + '40,"x\n41,y\n')
for ftype in ("ascii", "stata"):
    for existing in (False, True):
        d = t.path(f"unfinished_{ftype}_{existing}")
        os.makedirs(d)
        target = os.path.join(d, "out")
        if existing:
            open(target, "w").write("old contents\n")
        out = t.run(t.write_script(bad, IN, {"file.type": ftype, "file.name": target}, (0, 1), chunk=10,
                                   extra=["delete w", "delete r"]))
        left = sorted(os.listdir(d))
        kept = open(target).read() == "old contents\n" if existing else not os.path.exists(target)
        expect(f"{ftype}: an unfinished output takes no file's place (a file there before: {existing})",
               "w done = FALSE" in out and kept and left == (["out"] if existing else []), (left, out[-300:]))

t.finish()
