"""The texts of a pipeline's rows in the files the file node writes: with
no "external.encoding" the node hands the library Latin-1, and an output
that names its encoding names that one (SPSS system files and SAS data sets
named UTF-8 over Latin-1 bytes, so that PSPP and ReadStat read "été" as
"?t?"); with "external.encoding" UTF-8 they name UTF-8.  A text with a
character beyond Latin-1 written without UTF-8 is said, with its column.
An input that says its texts are UTF-8 (text with a byte-order mark, an
Excel 2007 workbook made by openpyxl) is read as UTF-8 without the setting
(its letters came into the buffer encoded twice, "été" as "Ã©tÃ©"), and so
is a text of an input that names no encoding when it is well-formed UTF-8,
as the library's own delimited output is; other text is still Latin-1.
PSPP, ReadStat and Python's csv read the files back."""
import csv
import subprocess

import openpyxl

import fileio as t
from fileio import expect

texts = ["été", "Grüße", "plain", "a € sign"]
src = t.path("src.csv")
with open(src, "w", newline="", encoding="utf-8-sig") as f:     # the mark says UTF-8
    w = csv.writer(f)
    w.writerow(["n", "s"])
    for i, s in enumerate(texts):
        w.writerow([i, s])
IN = [("n", "double"), ("s", "string")]


def write(ftype, out, utf8):
    extra = ['set w external.encoding "UTF-8"'] if utf8 else []
    lines = t.write_script(src, IN, {"file.type": ftype, "file.name": out}, (0, 1))
    i = lines.index("set pipe init")
    o = t.run(lines[:i] + extra + lines[i:])
    return o, t.messages(o, "w")


def pspp_texts(path):
    conv = t.path("pspp.csv")
    subprocess.run(["pspp-convert", path, conv], check=True, capture_output=True)
    with open(conv, newline="", encoding="utf-8") as f:
        return [r[1] for r in list(csv.reader(f))[1:]]


def readstat(path):
    meta = subprocess.run(["readstat", path], check=True, capture_output=True, text=True).stdout
    enc = [line.split(":", 1)[1].strip() for line in meta.splitlines() if line.startswith("Text encoding")]
    data = subprocess.run(["readstat", path, "-"], check=True, capture_output=True).stdout.decode("utf-8")
    rows = list(csv.reader(data.splitlines()))[1:]
    return (enc[0] if enc else None), [r[1] for r in rows]


# Latin-1 (no setting): the euro sign is lost, and the node says so.
latin = texts[:3] + ["a \xac sign"]          # U+20AC kept as its low byte, 0xAC
warning = ("column s: 1 texts hold characters beyond Latin-1, which were written as other characters "
           "(external.encoding UTF-8 keeps them)")
for ftype, name in (("spss", "plain.sav"), ("sas7", "plain.sas7bdat")):
    out, msgs = write(ftype, t.path(name), False)
    expect(f"{ftype}: done, the lost character said", "w done = TRUE" in out and t.q(warning) in msgs, msgs)
enc, got = readstat(t.path("plain.sav"))
expect("spss, Latin-1: readstat reads every letter", got == latin, (enc, got))
expect("spss, Latin-1: pspp reads every letter", pspp_texts(t.path("plain.sav")) == latin)
enc, got = readstat(t.path("plain.sas7bdat"))
expect("sas7, Latin-1: the data set names its encoding", enc == "ISO-8859-1" and got == latin, (enc, got))

# UTF-8: every character kept, nothing said.
for ftype, name in (("spss", "utf8.sav"), ("sas7", "utf8.sas7bdat"), ("ascii", "utf8.csv")):
    out, msgs = write(ftype, t.path(name), True)
    expect(f"{ftype}, UTF-8: done without messages", "w done = TRUE" in out and not msgs, msgs)
expect("spss, UTF-8: pspp reads every character", pspp_texts(t.path("utf8.sav")) == texts)
enc, got = readstat(t.path("utf8.sas7bdat"))
expect("sas7, UTF-8: the data set names UTF-8", enc == "UTF-8" and got == texts, (enc, got))
with open(t.path("utf8.csv"), newline="", encoding="utf-8") as f:
    got = [r[1] for r in list(csv.reader(f))[1:]]
expect("ascii, UTF-8: every character", got == texts, got)

# Delimited text the node wrote (UTF-8, no mark) and Latin-1 text, each read
# with no setting and written as UTF-8 text.
latin_csv = t.path("latin.csv")
with open(latin_csv, "w", newline="", encoding="latin-1") as f:
    f.write("n,s\n0,été\n1,Grüße\n")
for name, src_path, want in (("UTF-8", t.path("utf8.csv"), texts), ("Latin-1", latin_csv, texts[:2])):
    lines = t.write_script(src_path, IN, {"file.type": "ascii", "file.name": t.path("again.csv")}, (0, 1))
    i = lines.index("set pipe init")
    out = t.run(lines[:i] + ['set w external.encoding "UTF-8"'] + lines[i:])
    with open(t.path("again.csv"), newline="", encoding="utf-8") as f:
        got = [r[1] for r in list(csv.reader(f))[1:]]
    expect(f"ascii read with no setting, {name} text: every character", "w done = TRUE" in out and got == want,
           (out, got))

# An Excel 2007 workbook read with no setting, written as UTF-8 text.
book = t.path("src.xlsx")
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["n", "s"])
for i, s in enumerate(texts):
    ws.append([i, s])
wb.save(book)
lines = t.write_script(book, IN, {"file.type": "ascii", "file.name": t.path("book.csv")}, (0, 1))
lines[lines.index('set r file.type "ascii"')] = 'set r file.type "excelx"'
i = lines.index("set pipe init")
out = t.run(lines[:i] + ['set w external.encoding "UTF-8"'] + lines[i:])
with open(t.path("book.csv"), newline="", encoding="utf-8") as f:
    got = [r[1] for r in list(csv.reader(f))[1:]]
expect("excelx read with no setting: every character", "w done = TRUE" in out and got == texts, (out, got))
t.finish()
