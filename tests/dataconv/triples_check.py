"""Triple-S surveys (code 57).  No tool here writes Triple-S, so the
definitions and data files are built below from the Triple-S 2.0 layout
(an <sss> root, a <survey> with one <record> of <variable> elements, the
data in fixed columns or comma-separated).  They are read through the
library's interface with ctypes (modes as members, labels, value labels,
every value); our own output is checked with xmllint and Python's csv
module and read back.  Usage: triples_check.py DCVCONV"""
import csv
import ctypes
import datetime
import os
import resource
import shutil
import signal
import subprocess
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


def day(y, m, d):
    return float((datetime.date(y, m, d) - datetime.date(1899, 12, 30)).days)


def write(name, text, enc="latin-1"):
    p = os.path.join(tmp, name)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    open(p, "wb").write(text.encode(enc))
    return p


def survey(variables, record='ident="A"', sss='version="2.0"'):
    return (f'<?xml version="1.0" encoding="ISO-8859-1"?>\n<sss {sss}>\n<survey><name>t</name>\n'
            f'<record {record}>\n{variables}\n</record>\n</survey>\n</sss>\n')


def var(ident, vtype, name, pos, extra="", attrs=""):
    return (f'<variable ident="{ident}" type="{vtype}"{attrs}><name>{name}</name>{extra}'
            f'<position {pos}/></variable>\n')


def yes_no(codes=(1, 2), texts=("Yes", "No")):
    return "<values>" + "".join(f'<value code="{c}">{t}</value>' for c, t in zip(codes, texts)) + "</values>"


def read(path, mode=None, want_labels=False):
    h = dcv.DCV_OpenEnvironment()
    out = {"open": dcv.DCV_OpenInputFile(h, 57, path.encode())}
    if out["open"] != 0:
        out["msg"] = (dcv.DCV_GetErrorMsg(h) or b"").decode("latin-1")
        dcv.DCV_CloseFiles(h)
        dcv.DCV_CloseEnvironment(h)
        return out
    names = []
    for k in range(dcv.DCV_ReadMembers(h)):
        b = ctypes.create_string_buffer(256)
        dcv.DCV_GetMemberName(h, k, b, None)
        names.append(b.value.decode())
    out["members"] = names
    if mode is not None:
        out["set"] = dcv.DCV_SetMember(h, mode.encode())
    nv = dcv.DCV_ReadDict(h)
    out["nvars"] = nv
    if nv < 0:
        out["msg"] = (dcv.DCV_GetErrorMsg(h) or b"").decode("latin-1")
        dcv.DCV_CloseFiles(h)
        dcv.DCV_CloseEnvironment(h)
        return out
    out["names"] = [dcv.DCV_GetVarName(h, k).decode() for k in range(nv)]
    out["types"] = [dcv.DCV_GetVarTypeExt(h, k) for k in range(nv)]
    labels, vlabels = [], []
    for k in range(nv):
        b = ctypes.create_string_buffer(4096)
        dcv.DCV_CopyVarLabel(h, k, b)
        labels.append(b.value.decode("latin-1"))
        n = dcv.DCV_GetNValueLabels(h, k)
        vl = []
        for e in range(max(n, 0)):
            text, sval, ival = ctypes.c_char_p(), ctypes.c_char_p(), ctypes.c_int()
            if dcv.DCV_GetVarType(h, k) == 2:
                dcv.DCV_GetValueLabelStr(h, e, ctypes.byref(sval), ctypes.byref(text))
                vl.append((sval.value.decode("latin-1"), text.value.decode("latin-1")))
            else:
                dcv.DCV_GetValueLabel(h, e, ctypes.byref(ival), ctypes.byref(text))
                vl.append((ival.value, text.value.decode("latin-1")))
        vlabels.append(vl)
    out["labels"], out["vlabels"] = labels, vlabels
    dcv.DCV_SelectAllVars(h)
    dcv.DCV_InitReadOnly(h)
    rows = []
    while (r := dcv.DCV_ReadRecord(h)) == 0:
        row = []
        for k in range(nv):
            data, t = ctypes.c_void_p(), ctypes.c_int()
            miss = dcv.DCV_GetVarMissing(h, k)
            dcv.DCV_GetVarData(h, k, ctypes.byref(data), ctypes.byref(t))
            if miss:
                row.append(None)
            elif t.value == 2:
                row.append(ctypes.cast(data, ctypes.c_char_p).value.decode("latin-1"))
            else:
                row.append(ctypes.cast(data, ctypes.POINTER(ctypes.c_double))[0])
        rows.append(row)
    out["rows"], out["end"] = rows, r
    if r < -1:
        out["msg"] = (dcv.DCV_GetErrorMsg(h) or b"").decode("latin-1")
    dcv.DCV_CloseFiles(h)
    dcv.DCV_CloseEnvironment(h)
    return out


def convert(src, code, out, in_code=57):
    return subprocess.run([DCVCONV, "-x", f"{code}:{out}", str(in_code), src], capture_output=True, text=True).stdout


# ---------------------------------------------------------------- fixed data
# Columns: Q1 1, Q2 2, Q3 3, Q5 4-9 (three subfields of two), q7 10-14 (a
# bit string with codes up to 6), name 16-20, amount 21-26, when 27-34,
# at 35-40, ok 41.
fixed_vars = (
    var(1, "single", "Q1", 'start="1" finish="1"',
        '<label>First<text mode="web">First on the web</text></label>' + yes_no()) +
    var(2, "single", "Q2", 'start="2" finish="2"', "<label>Second</label>" + yes_no()) +
    var(3, "single", "Q3", 'start="3" finish="3"', "<label>Third</label>" + yes_no((1, 3))) +
    var(5, "multiple", "Q5", 'start="4" finish="9"',
        '<label>Brands</label><spread subfields="3" width="2"/>' + yes_no((1, 2, 3), ("A", "B", "C"))) +
    var(7, "multiple", "q7", 'start="10" finish="14"',
        "<label>channels</label>" + yes_no(range(1, 7), "abcdef")) +
    var(8, "character", "name", 'start="16" finish="20"', "<size>5</size>") +
    var(9, "quantity", "amount", 'start="21" finish="26"') +
    var(10, "date", "when", 'start="27" finish="34"') +
    var(11, "time", "at", 'start="35" finish="40"') +
    var(12, "logical", "ok", 'start="41" finish="41"'))
lines = ["header one", "header two",
         "1" "2" "1" "010203" "10101" "0" "Ann  " "  12.5" "20240229" "123000" "1",
         "2" "1" "3" "      " "00100" " " "Bo   " "    -3" "20241301" "250000" " ",
         "",
         "22"]
write("fixed/survey.xml", survey(fixed_vars, 'ident="A" format="fixed" skip="2"', 'version="2.0" modes="interview web"'))
write("fixed/survey.asc", "\r\n".join(lines) + "\r\n")
r = read(os.path.join(tmp, "fixed/survey.xml"))
check("fixed: members are the modes", r.get("members"), ["basic_mode", "interview", "web"])
check("fixed: names", r.get("names"),
      ["Q1", "Q2", "Q3", "Q5_R1", "Q5_R2", "Q5_R3"] + [f"q7_r{k}" for k in range(1, 7)] + ["name", "amount", "when", "at", "ok"])
check("fixed: labels of the parts", r.get("labels", [])[3:7],
      ["Brands - Response 1", "Brands - Response 2", "Brands - Response 3", "channels - response 1"])
check("fixed: value labels", r.get("vlabels", [[]])[:2], [[(1, "Yes"), (2, "No")]] * 2)
rows = r.get("rows", [])
check("fixed: three records after two skipped lines and an empty one", len(rows), 3)
half = 12.5 / 24  # 12:30:00 as a day fraction
noon = lambda x: x is not None and abs(x - half) < 1e-7
want0 = [1.0, 2.0, 1.0, 1.0, 2.0, 3.0, 1.0, 0.0, 3.0, 0.0, 5.0, 0.0, "Ann", 12.5, day(2024, 2, 29)]
check("fixed: first record", rows[0][:15] if rows else None, want0)
check("fixed: 12:30:00 and a logical", (noon(rows[0][15]), rows[0][16]) if rows else None, (True, 1.0))
# Blank subfields are missing; a 1 at the third place of the bit string is 3.
want1 = [2.0, 1.0, 3.0, None, None, None, 0.0, 0.0, 3.0, 0.0, 0.0, None, "Bo", -3.0, None]
check("fixed: second record, month 13 missing", rows[1][:15] if len(rows) > 1 else None, want1)
check("fixed: 25:00:00 is missing, a short line missing", rows[1][15:] if len(rows) > 1 else None, [None, None])
check("fixed: a line ending early", rows[2][:4] if len(rows) > 2 else None, [2.0, 2.0, None, None])
r = read(os.path.join(tmp, "fixed/survey.xml"), "web")
check("fixed: web texts, else the basic ones", (r.get("set"), r.get("labels", [])[:2]), (0, ["First on the web", "Second"]))
check("fixed: an unknown mode", read(os.path.join(tmp, "fixed/survey.xml"), "phone").get("set"), 52)

# Going back to the position saved at the start reads the same records:
# the skip lines are dropped again.
h = dcv.DCV_OpenEnvironment()
dcv.DCV_OpenInputFile(h, 57, os.path.join(tmp, "fixed/survey.xml").encode())
dcv.DCV_ReadDict(h)
dcv.DCV_SelectAllVars(h)
dcv.DCV_InitReadOnly(h)
dcv.DCV_SavePosn(h)
firsts = []
for _ in range(2):
    n = 0
    while dcv.DCV_ReadRecord(h) == 0:
        n += 1
    firsts.append(n)
    dcv.DCV_RestorePosn(h)
dcv.DCV_CloseFiles(h)
dcv.DCV_CloseEnvironment(h)
check("fixed: read again from the saved start", firsts, [3, 3])

# Label sets: equal codes and texts share VLABA (use 1 and 2); Q3 has the
# same texts with other codes and opens its own set.
out = os.path.join(tmp, "sets.dls")
log = convert(os.path.join(tmp, "fixed/survey.xml"), 53, out)
text = open(out, encoding="latin-1").read() if os.path.exists(out) else log
body = text.split("VALUE LABELS")
sets = {ln.split()[0].lower(): ln.split()[-1] for ln in body[0].splitlines() if "\\VLAB" in ln}
check("label sets: Q1 and Q2 share VLABA, Q3 has VLABB", [sets.get(n) for n in ("q1", "q2", "q3", "q5_r1", "q5_r3")],
      ["\\VLABA", "\\VLABA", "\\VLABB", "\\VLABC", "\\VLABC"])
check("label sets: VLABA listed once", len(body) > 1 and body[1].count("\\VLABA") == 1, True)

# ---------------------------------------------------------------- comma-separated data
csv_vars = (
    var(1, "single", "id", 'start="1"') +
    var(2, "character", "city", 'start="3"', "<size>16</size>") +
    var(3, "single", "grade", 'start="2"', "<size>3</size>" + yes_no(("a", "b&amp;c"), ("Alpha", "Beta")),
        ' format="literal"') +
    var(4, "multiple", "Q5", 'start="4"', '<spread subfields="3" width="2"/>') +
    var(5, "date", "born", 'start="5"'))
write("c/sub/wave.dat", 'id,grade,city,Q5,born\n1,a,"Paris, France",010203,20240229\n2,b&c,"Rome",01,20241301\n3\n')
write("c/wave.xml", survey(csv_vars, 'ident="A" format="csv" skip="1" href="sub/wave.dat"'))
r = read(os.path.join(tmp, "c/wave.xml"))
check("csv: fields by number", r.get("names"), ["id", "grade", "city", "Q5_R1", "Q5_R2", "Q5_R3", "born"])
check("csv: literal codes", r.get("vlabels", [[], []])[1], [("a", "Alpha"), ("b&c", "Beta")])
check("csv: records", r.get("rows"), [
    [1.0, "a", "Paris, France", 1.0, 2.0, 3.0, day(2024, 2, 29)],
    [2.0, "b&c", "Rome", 1.0, None, None, None],
    [3.0, None, None, None, None, None, None]])
# Without a format: as many commas as variables less one in the first two
# lines is comma-separated; without an href a lone survey.csv is read.
write("auto/s.xml", survey(var(1, "single", "a", 'start="1"') + var(2, "single", "b", 'start="2"')))
write("auto/s.csv", "1,2\n3,4\n")
check("no format, no href: the .csv beside it", read(os.path.join(tmp, "auto/s.xml")).get("rows"), [[1.0, 2.0], [3.0, 4.0]])
write("auto/s.asc", "12\n34,\n")
write("auto/s.xml", survey(var(1, "single", "a", 'start="1" finish="1"') + var(2, "single", "b", 'start="2" finish="2"')))
check("no format: other comma counts are fixed, .asc first", read(os.path.join(tmp, "auto/s.xml")).get("rows"),
      [[1.0, 2.0], [3.0, 4.0]])

# ---------------------------------------------------------------- refusals
def refused(name, body, data="1\n", record='ident="A" format="fixed"', sss='version="2.0"', xml=None):
    write(f"bad/{name}.asc", data)
    p = write(f"bad/{name}.xml", xml if xml is not None else survey(body, record, sss))
    r = read(p)
    return r.get("msg", "")


one = var(1, "single", "a", 'start="1" finish="1"')
cases = [
    ("root", "", {"xml": '<?xml version="1.0"?><survey/>'}, "error (64)"),
    ("notxml", "", {"xml": "<sss><survey>"}, "error (34)"),
    ("modes", one, {"sss": 'modes="1web"'}, "error (50)"),
    ("format", one, {"record": 'ident="A" format="tab"'}, "error (10)"),
    ("recident", one, {"record": 'ident="1" format="fixed"'}, "error (8)"),
    ("ident", var(0, "single", "a", 'start="1"'), {}, "error (14)"),
    ("type", var(1, "number", "a", 'start="1"'), {}, "error (16)"),
    ("use", var(1, "single", "a", 'start="1"', attrs=' use="key"'), {}, "error (17)"),
    ("twotexts", var(1, "single", "a", 'start="1" finish="1"',
                     '<values><value code="1">x<text mode="m">y</text>z</value></values>'), {"sss": 'modes="m"'}, "error (32)"),
    ("loose", var(1, "single", "a", 'start="1" finish="1"', "<values>x</values>"), {}, "error (57)"),
    ("novar", "", {}, "error (67)"),
    ("csvpos", var(1, "single", "a", 'start="2"'), {"record": 'ident="A" format="csv"'}, "error (55)"),
    ("size", var(1, "character", "a", 'start="1"', "<size>big</size>"), {}, "error (66)"),
    ("up", one, {"record": 'ident="A" format="fixed" href="../x.asc"'}, "error (65)"),
    ("abs", one, {"record": 'ident="A" format="fixed" href="/etc/hostname"'}, "error (65)"),
    ("url", one, {"record": 'ident="A" format="fixed" href="file:///etc/hostname"'}, "error (65)"),
    ("missing", one, {"record": 'ident="A" format="fixed" href="nothere.asc"'}, "Cannot open data file: "),
    ("empty", one, {"record": 'ident="A"', "data": ""}, "error (46)"),
]
for name, body, kw, want in cases:
    m = refused(name, body, **kw)
    check(f"refused: {name}", (want in m, m.startswith("Triple-S dataset ") or want.startswith("Cannot")), (True, True))
# A value without a text in the selected mode or the basic one.
p = write("bad/notext.xml", survey(var(1, "single", "a", 'start="1" finish="1"',
                                        '<values><value code="1"><text mode="web">w</text></value></values>'),
                                    'ident="A" format="fixed"', 'modes="web"'))
write("bad/notext.asc", "1\n")
check("a value without a basic text", ("error (24)" in read(p).get("msg", ""), read(p, "web").get("rows")), (True, [[1.0]]))

# No DTD, external entity or network: the entity reference stays unexpanded.
write("ent/secret.txt", "TOPSECRET")
write("ent/s.asc", "1\n")
p = write("ent/s.xml", '<?xml version="1.0"?>\n<!DOCTYPE sss SYSTEM "http://127.0.0.1:9/sss.dtd" [\n'
          '<!ENTITY x SYSTEM "secret.txt">\n<!ENTITY y SYSTEM "http://127.0.0.1:9/y">]>\n'
          '<sss><survey><record ident="A" format="fixed"><variable ident="1" type="single"><name>a</name>'
          '<label>L&x;&y;</label><position start="1" finish="1"/></variable></record></survey></sss>\n')
r = read(p)
check("external entities are not loaded", (r.get("labels"), r.get("rows")), (["L"], [[1.0]]))

# ---------------------------------------------------------------- writing
src = write("w/in.csv", 'id,city,score,when,note,stamp\n1,"He said ""hi""",2.5,01/02/2024,"Income < 5 & more",'
            '01/02/2024 13:05:09\n2,,,,"x",\n')
out = os.path.join(tmp, "w", "wave1.xml")
log = convert(src, 57, out, 18)
check("written: transfer", log.strip().splitlines()[-1], "wrote 2")
lint = shutil.which("xmllint")
check("xmllint is installed (libxml2-utils, scripts/install-deps --tests)", lint is not None, True)
if lint:
    p = subprocess.run([lint, "--noout", out], capture_output=True, text=True)
    check("written: xmllint accepts the definition", (p.returncode, p.stderr), (0, ""))
data = os.path.join(tmp, "w", "wave1.asc")
with open(data, newline="", encoding="latin-1") as f:
    rows = list(csv.reader(f))
check("written: the data file as csv", rows,
      [["1", 'He said "hi"', "2.5", "20240102", "Income < 5 & more", "01/02/2024 13:05:09"], ["2", "", "", "", "x", ""]])
raw = open(data, encoding="latin-1").read()
check("written: quotes doubled, missing numbers empty", raw.splitlines()[1], '2,"",,,"x",')
r = read(out)
check("written: read back", (r.get("names"), r.get("rows")),
      (["id", "city", "score", "when", "note", "stamp"],
       [[1.0, 'He said "hi"', 2.5, day(2024, 1, 2), "Income < 5 & more", "01/02/2024 13:05:09"],
        [2.0, None, None, None, "x", None]]))

# Labels and codes with < and & round trip through an SPSS file made by pspp.
sav, sps = os.path.join(tmp, "w", "lab.sav"), os.path.join(tmp, "w", "lab.sps")
open(sps, "w").write(f"DATA LIST FREE / Age (F3.0) Kind (A4).\nBEGIN DATA\n31 'a&b'\n7 'x'\nEND DATA.\n"
                     f"VARIABLE LABELS Age 'Age < 40 & over'.\n"
                     f"VALUE LABELS Age 31 'thirty <one>' 7 '   ' /Kind 'a&b' 'A & \"B\"'.\nSAVE OUTFILE='{sav}'.\n")
pspp = subprocess.run(["pspp", "-b", sps], capture_output=True, cwd=tmp)
check("pspp made the labelled file", pspp.returncode, 0)
out = os.path.join(tmp, "w", "lab.xml")
convert(sav, 57, out, 22)
if lint:
    p = subprocess.run([lint, "--noout", out], capture_output=True, text=True)
    check("written labels: xmllint accepts the definition", (p.returncode, p.stderr), (0, ""))
body = open(out, encoding="latin-1").read()
check("written labels: < and & as &lt; and &amp;",
      ("<label>Age &lt; 40 &amp; over</label>" in body, '<value code="a&amp;b">A &amp; &quot;B&quot;</value>' in body,
       '<value code="7">_</value>' in body), (True, True, True))
r = read(out)
check("written labels: read back", (r.get("labels"), r.get("vlabels"), r.get("rows")),
      (["Age < 40 & over", ""], [[(7, "_"), (31, "thirty <one>")], [("a&b", 'A & "B"')]],
       [[31.0, "a&b"], [7.0, "x"]]))

# A write failure of the data file fails the close and leaves no definition:
# the data outgrow a file-size limit that the definition stays within (a
# link to /dev/full planted as the data file is not followed).
bad = os.path.join(tmp, "full")
os.makedirs(bad)
big = write("full/big.csv", "id,note\n" + "".join("%d,%s\n" % (i, "n" * 60) for i in range(2000)))


def limited():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)   # a write past the limit fails with EFBIG
    resource.setrlimit(resource.RLIMIT_FSIZE, (32768, 32768))


log = subprocess.run([DCVCONV, "-x", "57:" + os.path.join(bad, "f.xml"), "18", big], capture_output=True,
                     text=True, preexec_fn=limited).stdout
check("write failure reported", ("error" in log and "Error writing output file" in log,
                                 sorted(os.listdir(bad))), (True, ["big.csv"]))

shutil.rmtree(tmp, ignore_errors=True)
sys.exit(1 if failures else 0)
