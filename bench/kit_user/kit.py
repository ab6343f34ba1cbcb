"""Helpers for driving the kit through dqkrun: buffers, file nodes, fits and
scoring runs, with texts passed as quoted dqkrun values."""
import os
import re
import subprocess

BUILD = os.environ.get("KIT_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
BUILD = os.path.abspath(BUILD)
DQKRUN = os.path.join(BUILD, "tests", "dqkrun")
LIBS = ["libdqkbase.so", "libdqkio.so", "libdqkmisc.so"]


def q(text):
    """A dqkrun quoted value."""
    out = '"'
    for b in text.encode("utf-8") if isinstance(text, str) else text:
        if b < 0x20 or b >= 0x7F or b in (0x22, 0x5C):
            out += "\\x%02X" % b
        else:
            out += chr(b)
    return out + '"'


def unq(text):
    return re.sub(r"\\x([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)), text[1:-1])


def xa(text):
    """Text as an XML attribute value (escaped, quotes included)."""
    t = text.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")
    t = t.replace("\n", "&#10;").replace("\r", "&#13;").replace("\t", "&#9;")
    return '"' + t + '"'


class Script:
    def __init__(self):
        self.lines = ["load " + os.path.join(BUILD, l) for l in LIBS]

    def add(self, *words):
        self.lines.append(" ".join(str(w) for w in words))

    def buffer(self, name, cols, types=None, klass="DQKMemoryBuf", store=None):
        self.add("new", name, klass)
        if store:
            self.add("set", name, "backing.file.name", q(store))
        self.add("set", name, "num.columns", len(cols))
        for i, c in enumerate(cols):
            self.add("set", name, "column.name", i, q(c))
            if types and types[i] != "double":
                self.add("set", name, "column.type", i, types[i])

    def reader(self, name, path, outbuf):
        self.add("new", name, "DQKProcFile")
        self.add("set", name, "file.type", "ascii")
        self.add("set", name, "file.name", q(path))
        self.add("set", name, "outbuf", outbuf)

    def writer(self, name, path, inbuf, ncol):
        self.add("new", name, "DQKProcFile")
        self.add("set", name, "read", "FALSE")
        self.add("set", name, "file.type", "ascii")
        self.add("set", name, "file.name", q(path))
        self.add("set", name, "inbuf", inbuf)
        for i in range(ncol):
            self.add("set", name, "add.selected.column", i)

    def pipeline(self, name, procs, bufs):
        self.add("new", name, "DQKPipeline")
        for p in procs:
            self.add("set", name, "add.proc", p)
        for b in bufs:
            self.add("set", name, "add.buf", b)
        self.add("set", name, "init")
        self.add("set", name, "execute", 0)

    def text(self):
        return "\n".join(self.lines) + "\n"


def run(script, timeout=60, env=None):
    p = subprocess.run([DQKRUN], input=script.text() if isinstance(script, Script) else script,
                       capture_output=True, text=True, timeout=timeout, env=env, errors="replace")
    return p


def answer(out, obj, prop):
    m = re.search(r"^%s %s = string (.*)$" % (re.escape(obj), re.escape(prop)), out, re.M)
    return unq(m.group(1)) if m else None


def write_csv(path, header, rows):
    with open(path, "w") as f:
        f.write(",".join(header) + "\n")
        for r in rows:
            f.write(",".join(str(v) for v in r) + "\n")


def krml(*parts):
    return "<KRML><XTMetaData>" + "".join(parts) + "</KRML>"


def colinfo(name, role):
    return "<ColumnInfo name=%s role=\"%s\"/>" % (xa(name), role)


def stats(name, mean=3, lo=0, hi=6, sd=2, n=6):
    return ('<UnivariateStats field=%s><NumericInfo mean="%s" minimum="%s" maximum="%s" '
            'standardDeviation="%s"/><Counts totalFreq="%s"/></UnivariateStats>' % (xa(name), mean, lo, hi, sd, n))


def fit(klass, spec, csv, names, props=(), store="/tmp/sf-kit-rows", types=None):
    """Fits from a CSV through a backing-file buffer; returns (doc, stdout, proc)."""
    s = Script()
    s.buffer("w", names, types, "DQKBackingFileBuf", store)
    s.reader("f", csv, "w")
    s.pipeline("p0", ["f"], ["w"])
    s.add("set", "w", "close.backing.file")
    s.add("get", "f", "rows.done")
    s.buffer("b", names, types, "DQKBackingFileBuf", store)
    s.add("set", "b", "backing.file.total.rows", "ROWS")
    s.add("new", "n", klass)
    s.add("set", "n", "inbuf", "b")
    for k, v in props:
        s.add("set", "n", k, v)
    s.add("set", "n", "model.krml", q(spec))
    s.pipeline("p", ["n"], ["b"])
    s.add("get", "n", "error")
    s.add("messages", "n")
    s.add("get", "n", "fitted.model.pmml")
    text = s.text()
    # rows.done is learnt from a first run
    first = run("".join(l + "\n" for l in s.lines[:s.lines.index("get f rows.done") + 1]))
    m = re.search(r"rows.done = \w+ (\d+)", first.stdout)
    rows = m.group(1) if m else "0"
    p = run(text.replace(" ROWS\n", " %s\n" % rows))
    return answer(p.stdout, "n", "fitted.model.pmml"), p.stdout, p


def score(klass, doc, csv, names, outputs, outcsv, types=None, extra=()):
    """Scores a CSV with a document; outputs are (kind, variable) pairs."""
    s = Script()
    s.buffer("input", names, types)
    s.buffer("out", ["%s.%s" % o for o in outputs])
    s.reader("rd", csv, "input")
    s.add("new", "sc", klass)
    s.add("set", "sc", "model.xml", q(doc))
    for i, (kind, var) in enumerate(outputs):
        s.add("set", "sc", "define.output", i, kind, q(var))
    for k, v in extra:
        s.add("set", "sc", k, v)
    s.add("set", "sc", "inbuf", "input")
    s.add("set", "sc", "outbuf", "out")
    s.writer("wr", outcsv, "out", len(outputs))
    s.pipeline("p", ["rd", "sc", "wr"], ["input", "out"])
    s.add("get", "sc", "error")
    s.add("messages", "sc")
    return run(s)
