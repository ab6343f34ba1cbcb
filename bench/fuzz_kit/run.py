"""Random pipelines through the data-pipeline kit.

Each case is a random graph of the kit's nodes (readers of numbered,
random and file rows, identity and file filters and samples, model fits and
scoring nodes, counts, printers and writers) over random buffers, wired at
random and given random and hostile settings (empty tables, one row, 10^6
rows, all-missing columns, NaN and infinities, texts of 10^5 bytes,
multibyte and Latin-1 texts, names that collide or are empty, cycles, a node
wired to itself, a node or buffer destroyed while wired, settings of the
wrong type, huge counts).  Each script runs twice through dqkrun (and the S
cases twice through the engine), and a case is flagged when:

  crash     the process ended on a signal or with a status other than 0
  hang      it ran past the time limit
  asan      the address-checked build printed a sanitizer report
  memory    its peak resident size passed 1.5 GB
  differ    the two runs printed different answers or wrote different files
  success   a writer said it was done without an error while its file is
            missing, or pandas reads a different number of rows from it
  oracle    a file read through a filter, a row range or a sample, a count
            node's statistics, or an S derive disagree with pandas/NumPy

Usage: /usr/bin/python3 bench/fuzz_kit/run.py [-n CASES] [-s SEED] [--s-cases N]
       [--build DIR] [--keep]
(KIT_BUILD or --build picks the build: build or build-asan.)
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "kit_user"))

LIMIT_KB = 1536 * 1024
TIMEOUT = 90
TAME_ONLY = os.environ.get("FUZZ_KIT_TAME_ERRORS") == "1"

GLM_DOC = ('<PMML version="2.0"><DataDictionary numberOfFields="2">'
           '<DataField name="y" optype="continuous"/><DataField name="x" optype="continuous"/>'
           '</DataDictionary><GeneralRegressionModel targetVariableName="y" modelType="regression" '
           'functionName="regression"><MiningSchema><MiningField name="y" usageType="predicted"/>'
           '<MiningField name="x"/></MiningSchema><ParameterList><Parameter name="p0" label="(Intercept)"/>'
           '<Parameter name="p1" label="x"/></ParameterList><CovariateList><Predictor name="x"/>'
           '</CovariateList><PPMatrix><PPCell value="1" predictorName="x" parameterName="p1"/></PPMatrix>'
           '<ParamMatrix><PCell parameterName="p0" beta="1.5"/><PCell parameterName="p1" beta="2"/>'
           '</ParamMatrix></GeneralRegressionModel></PMML>')


def q(text):
    """A dqkrun quoted value (bytes kept as they are)."""
    data = text.encode("utf-8") if isinstance(text, str) else text
    out = '"'
    for b in data:
        out += "\\x%02X" % b if b < 0x20 or b >= 0x7F or b in (0x22, 0x5C) else chr(b)
    return out + '"'


def xa(text):
    return '"' + text.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;") + '"'


def krml(cols, model):
    infos = "".join('<ColumnInfo name=%s role="%s"/>' % (xa(n), r) for n, r in cols)
    return "<KRML><XTMetaData><ColumnDefinitions>%s</ColumnDefinitions></XTMetaData>%s</KRML>" % (infos, model)


# ---------------------------------------------------------------- fixtures

def name_pool(rng):
    return rng.choice([["x", "y", "z"], ["x", "x", "y"], ["", "y", "z"], ["x", "y", "caf\u00e9"],
                       ["x", "y", "\u2603"], ["x", "y", "n" * 300], ["a b", "y", "x"]])


def cell(rng, kind):
    if kind == "clean":
        return str(rng.randint(-50, 50) / rng.choice([1, 2, 4]))
    return rng.choice(["1", "2.5", "-3", "NaN", "Inf", "-Inf", "", "NA", "1e308", "-1e308", "4.9e-324",
                       "1e400", str(rng.random())])


def text_cell(rng):
    return rng.choice(["abc", "", "caf\u00e9", "\u2603\u2603", "x" * 100000, "\"quoted, comma\"", "NA",
                       "e\u0301", "\u00e9" * 40000])


def write_fixture(rng, path, rows, tame=False):
    """A CSV of x, y and t columns (some hostile); returns its description."""
    kind = rng.choice(["clean", "clean", "hostile", "empty", "one", "allmissing", "texts", "latin1", "names"]
                      if not tame else ["clean", "clean", "clean", "empty", "one", "allmissing", "hostile", "texts"])
    names = ["x", "y", "t"]
    if kind == "names":
        names = rng.choice([["x", "x", "t"], ["", "y", "t"], ["x", "", ""], ["\u00e9", "y", "t"]])
    n = {"empty": 0, "one": 1}.get(kind, rows)
    lines = [",".join(names)]
    for i in range(n):
        if kind == "allmissing":
            x, y = cell(rng, "clean"), ""
        else:
            x, y = cell(rng, "clean" if kind in ("clean", "one", "names") else "hostile"), cell(rng, kind)
        t = text_cell(rng) if kind in ("texts", "latin1") else "t%d" % (i % 7)
        if '"' in t and not t.startswith('"'):
            t = '"' + t.replace('"', '""') + '"'
        lines.append("%s,%s,%s" % (x, y, t))
    data = ("\n".join(lines) + "\n").encode("utf-8")
    if kind == "latin1":
        data = data.replace("\u00e9".encode("utf-8"), b"\xe9").replace("\u2603".encode("utf-8"), b"\xa4")
    with open(path, "wb") as f:
        f.write(data)
    return {"kind": kind, "names": names, "rows": n}


BIG_CSV = None


def big_csv(scratch):
    """A CSV of 10^6 rows, written once a run."""
    global BIG_CSV
    if BIG_CSV is None:
        BIG_CSV = os.path.join(scratch, "big.csv")
        x = np.arange(1000000)
        pd.DataFrame({"x": x, "y": x % 13, "t": ["r%d" % (i % 5) for i in range(1000000)]}).to_csv(
            BIG_CSV, index=False)
    return BIG_CSV


# ---------------------------------------------------------------- graphs

class Case:
    """One random pipeline: the dqkrun script and what to check afterwards."""

    def __init__(self, rng, build, scratch):
        self.rng, self.build, self.dir = rng, build, scratch
        self.lines = ["load %s/%s" % (build, l) for l in ("libdqkbase.so", "libdqkio.so", "libdqkmisc.so")]
        self.bufs, self.procs, self.writers, self.readers, self.counts = [], [], [], [], []
        self.nondet = False
        self.gone = set()
        self.hostile = []
        # half the cases are tame: names and types that fit the files and
        # the models, so rows reach the nodes at the end of the graph
        self.tame = rng.random() < 0.5

    def add(self, *w):
        self.lines.append(" ".join(str(x) for x in w))

    def buffer(self, cols, types):
        name = "b%d" % len(self.bufs)
        klass = "DQKBackingFileBuf" if self.rng.random() < (0.4 if self.tame else 0.15) else "DQKMemoryBuf"
        self.add("new", name, klass)
        if klass == "DQKBackingFileBuf":
            self.add("set", name, "backing.file.name", q(os.path.join(self.dir, name + ".rows")))
        self.add("set", name, "num.columns", len(cols))
        for i, (c, t) in enumerate(zip(cols, types)):
            self.add("set", name, "column.name", i, q(c))
            if t != "double":
                self.add("set", name, "column.type", i, t)
        self.bufs.append({"name": name, "cols": cols, "types": types, "src": None,
                          "backing": klass == "DQKBackingFileBuf"})
        return self.bufs[-1]

    def proc(self, klass, inb=None, outb=None, prefix="n"):
        name = "%s%d" % (prefix, len(self.procs))
        self.add("new", name, klass)
        if inb is not None:
            self.add("set", name, "inbuf", inb["name"])
        if outb is not None:
            self.add("set", name, "outbuf", outb["name"])
        if self.rng.random() < 0.2:
            sizes = [1, 2, 7, 100, 5000] + ([] if self.tame else [0, -1, 2**31 - 1, "10000000"])
            self.add("set", name, "num.rows", self.rng.choice(sizes))
        self.procs.append(name)
        return name

    def source(self, buf):
        rng = self.rng
        kind = rng.choice(["null", "random", "file", "file", "file", "big"])
        if kind in ("null", "random"):
            n = self.proc("DQKProcNullReader" if kind == "null" else "DQKProcRandomReader", None, buf, "src")
            total = rng.choice([0, 1, 10, 1000, 1000000] + ([] if self.tame else [-5, 10**15 if rng.random() < 0.1 else 100]))
            if total == 10**15:
                self.add("set", n, "num.rows", 1000)      # a huge count, stopped by the run's limit
                self.limit = 2000
            self.add("set", n, "total.rows", total)
            if kind == "random":
                self.add("set", n, "seed", rng.randint(0, 2**31 - 1))
            buf["src"] = {"kind": kind, "rows": max(total, 0)}
            return n
        if kind == "big":
            path, fx = big_csv(os.path.dirname(self.dir)), {"kind": "big", "names": ["x", "y", "t"], "rows": 10**6}
        else:
            path = os.path.join(self.dir, "in%d.csv" % len(self.procs))
            fx = write_fixture(rng, path, rng.choice([3, 20, 200, 3000]), self.tame)
        n = self.proc("DQKProcFile", None, buf, "rd")
        self.add("set", n, "file.type", "ascii")
        self.add("set", n, "file.name", q(path))
        sel = {}
        if rng.random() < 0.5:
            sel["filter"] = rng.choice(["x > 3", "x <= 10", "y > 0", "t = 't1'", "x > 3 & y < 5"] +
                                       ([] if self.tame else ["x >", "((((", "zz > 1", "x" * 100000]))
            self.add("set", n, "filter", q(sel["filter"]))
        if rng.random() < 0.3:
            sel["start"] = rng.choice([0, 1, 5, 10**6] + ([] if self.tame else [-3]))
            self.add("set", n, "start.row", sel["start"])
        if rng.random() < 0.3:
            sel["end"] = rng.choice([0, 3, 50, 10**12, -1])
            self.add("set", n, "end.row", sel["end"])
        if rng.random() < 0.3:
            sel["each"] = rng.choice([1, 2, 3, 1000] + ([] if self.tame else [0, -4, 2**31 - 1]))
            self.add("set", n, "sample.each.n", sel["each"])
        if rng.random() < 0.2:
            sel["fraction"] = rng.choice([0.0, 0.5, 1.0] + ([] if self.tame else [2.0, -0.5, "NaN"]))
            self.add("set", n, "sample.fraction", sel["fraction"])
            if rng.random() < 0.85:
                self.add("set", n, "seed", rng.randint(1, 2**31 - 2))
            else:
                self.nondet = True                 # the clock seeds it
        if rng.random() < 0.1 and not self.tame:
            sel["ascii"] = (rng.choice(["ascii.start.row", "ascii.end.row"]), rng.choice([0, 1, 2, -1, 10**9]))
            self.add("set", n, *sel["ascii"])
        if rng.random() < 0.2:
            sel["max"] = rng.choice([1, 10, 0, -1])
            self.add("set", n, "max.rows", sel["max"])
        if rng.random() < 0.15:
            self.add("set", n, "external.encoding", "UTF-8")
        if self.tame:
            self.add("set", n, "vnames", 1)           # a file of no rows still has its names row
        buf["src"] = {"kind": "file", "fixture": fx, "path": path, "sel": sel, "node": n}
        self.readers.append((n, buf))
        return n

    def sink(self, buf):
        rng = self.rng
        cols = buf["cols"]
        kind = rng.choice(["null", "count", "print", "write", "write", "write", "ilm", "kmeans", "prcomp",
                           "cov", "outlier", "glmscore", "genin", "lm", "iglm", "tree"])
        if self.tame and kind in ("outlier", "iglm") and not buf["backing"]:
            kind = "count"                         # nodes of several passes read a backing file
        num = [c for c, t in zip(cols, buf["types"]) if t == "double"] or cols[:1]
        numi = [i for i, t in enumerate(buf["types"]) if t == "double"] or [0]
        pick = lambda: rng.choice(num + ([] if self.tame else [rng.choice(["", "nosuch", "x"])]))
        picki = lambda: rng.choice(numi + ([] if self.tame else [-1, len(cols), 2**31 - 1]))
        if kind == "null":
            return self.proc("DQKProcNullWriter", buf)
        if kind == "count":
            n = self.proc("DQKProcCount", buf, None, "cnt")
            self.counts.append((n, buf))
            return n
        if kind == "print":
            n = self.proc("DQKProcPrintf", buf)
            self.add("set", n, "num.to.print", rng.choice([0, 1, 3, -1]))
            return n
        if kind == "write":
            n = self.proc("DQKProcFile", buf, None, "wr")
            self.add("set", n, "read", "FALSE")
            self.add("set", n, "file.type", "ascii")
            path = os.path.join(self.dir, "out%d.csv" % len(self.procs))
            if rng.random() < 0.05 and not self.tame:
                path = rng.choice([self.dir, os.path.join(self.dir, "no", "such.csv"), "/dev/full"])
            self.add("set", n, "file.name", q(path))
            ncol = len(cols)
            sel = list(range(ncol)) if rng.random() < 0.9 or self.tame else [rng.choice([-1, ncol, 10**6, 0])]
            for i in sel:
                self.add("set", n, "add.selected.column", i)
            self.writers.append({"node": n, "path": path, "buf": buf, "sel": sel})
            return n
        if kind in ("ilm", "lm", "iglm"):
            klass = {"ilm": "DQKProcILM", "lm": "DQKProcILM", "iglm": "DQKProcIGLM"}[kind]
            n = self.proc(klass, buf)
            y, x = pick(), pick()
            self.add("set", n, "model.krml", q(krml([(y, "dependent"), (x, "independent")],
                     '<GeneralRegressionModel targetVariableName=%s modelType="regression"><CovariateList>'
                     '<Predictor name=%s/></CovariateList></GeneralRegressionModel>' % (xa(y), xa(x)))))
            self.add("get", n, "fitted.model.pmml")
            return n
        if kind == "kmeans":
            n = self.proc("DQKProcKMeans", buf)
            self.add("set", n, "N.clusters", rng.choice([2, 3] + ([] if self.tame else [1, 0, 10**6, -2, "abc"])))
            self.add("set", n, "randomSeed", rng.randint(1, 1000))
            self.add("set", n, "model.krml", q(krml([(c, "independent") for c in num], "")))
            self.add("get", n, "fitted.model.pmml")
            return n
        if kind == "prcomp":
            n = self.proc("DQKProcPrinComp", buf)
            if rng.random() < 0.5:
                self.add("set", n, "use.correlations", rng.choice(["TRUE", "FALSE"] + ([] if self.tame else ["maybe"])))
            self.add("set", n, "model.krml", q(krml([(c, "independent") for c in num], "")))
            self.add("get", n, "fitted.model.pmml")
            return n
        if kind == "cov":
            n = self.proc("DQKProcCov", buf)
            for c in range(rng.choice([1, 2, 3])):
                self.add("set", n, "define.target.column", picki())
            for c in range(rng.choice([0, 1, 2])):
                self.add("set", n, "define.correlation.column", picki())
            self.add("get", n, "cov.entry", 0, 0)
            return n
        if kind == "outlier":
            out = self.buffer(["idx", "dist", "flag"], ["double"] * 3)
            n = self.proc("DQKProcOutlier", buf, out)
            for c in range(rng.choice([1, 2])):
                self.add("set", n, "define.calc.column", picki())
            self.add("set", n, "set.factor.column.levels", -1, 1)
            self.add("set", n, "output.index", "TRUE")
            self.add("set", n, "output.distance", "TRUE")
            self.add("set", n, "output.flag", "TRUE")
            self.add("set", n, "outlier.threshold", rng.choice([0.5, 3] + ([] if self.tame else [0, -1, "NaN", 1e300])))
            out["src"] = {"kind": "node"}
            self.sink(out)
            return n
        if kind == "glmscore":
            out = self.buffer(["fit", "res"], ["double", "double"])
            n = self.proc("DQKProcGLMFit", buf, out)
            self.add("set", n, "model.xml", q(GLM_DOC if rng.random() < 0.8 or self.tame else GLM_DOC[:rng.randint(0, 400)]))
            self.add("set", n, "define.output", 0, "fitted.value", "y")
            self.add("set", n, "define.output", 1, "residual", "y")
            out["src"] = {"kind": "node"}
            self.sink(out)
            return n
        if kind == "genin":
            n = self.proc("DQKProcGenerateInput", buf)
            self.add("set", n, "set.output.filename", q(os.path.join(self.dir, "gen%d.txt" % len(self.procs))))
            return n
        if kind == "tree":
            n = self.proc("DQKProcTree", buf)
            y, x = pick(), pick()
            self.add("set", n, "model.krml", q(krml([(y, "dependent"), (x, "independent")], "")))
            self.add("set", n, "XMLFile", q(os.path.join(self.dir, "tree%d.xml" % len(self.procs))))
            return n

    def build_graph(self):
        rng = self.rng
        self.limit = 0
        if rng.random() < 0.3:
            return self.two_stage()
        for _ in range(rng.choice([1, 1, 2, 3])):
            if self.tame:
                ncol = rng.choice([2, 3, 3])
                names = ["x", "y", "t"][:ncol]
                types = ["double", "double", rng.choice(["string", "factor"])][:ncol]
            else:
                ncol = rng.choice([1, 2, 2, 3, 3, 3, 0, 40])
                names = (name_pool(rng) * 20)[:ncol]
                types = [rng.choice(["double"] * 6 + ["string", "factor"]) for _ in range(ncol)]
                if ncol >= 3 and rng.random() < 0.6:
                    types[2] = rng.choice(["string", "factor"])
            b = self.buffer(names, types)
            self.source(b)
            # a chain of identity nodes, each a buffer further on
            while rng.random() < 0.3:
                b2 = self.buffer(b["cols"], b["types"])
                self.proc("DQKProcIdentity", b, b2, "id")
                b2["src"] = {"kind": "identity", "from": b}
                b = b2
            for _ in range(rng.choice([1, 1, 2, 3])):
                self.sink(b)
        if not self.tame:
            self.wire_hostile()
        self.add("new", "p", "DQKPipeline")
        order = list(self.procs)
        rng.shuffle(order)
        for n in order:
            self.add("set", "p", "add.proc", n)
        for b in self.bufs:
            self.add("set", "p", "add.buf", b["name"])
        if rng.random() < 0.1 and not self.tame:
            self.add("set", "p", "add.proc", "p")          # the pipeline as its own node
            self.hostile.append("pipeline added to itself")
        if rng.random() < 0.1 and not self.tame:
            victim = rng.choice(self.procs)
            self.add("delete", victim)
            self.gone.add(victim)
            self.hostile.append("node %s destroyed before init" % victim)
        self.add("set", "p", "init")
        if rng.random() < 0.08 and not self.tame:
            victim = rng.choice(self.bufs)["name"]
            self.add("delete", victim)
            self.gone.add(victim)
            self.hostile.append("buffer %s destroyed after init" % victim)
        self.add("set", "p", "execute", self.limit)
        if rng.random() < 0.1:
            self.add("set", "p", "execute", 0)             # a second run after the end
        for n in self.procs:
            if n not in self.gone:
                self.add("get", n, "done")
                self.add("get", n, "rows.done")
                self.add("get", n, "error")
        self.add("get", "p", "error")
        for n, b in self.counts:
            if n not in self.gone:
                for c in range(min(len(b["cols"]), 3)):
                    for prop in ("col.count.ok", "col.count.na", "col.mean", "col.min", "col.max"):
                        self.add("get", n, prop, c)

    def two_stage(self):
        """Rows kept in a backing file by a first pipeline, then read back
        (several passes where a node needs them) by the nodes of a second."""
        rng = self.rng
        ncol = rng.choice([2, 3])
        names, types = ["x", "y", "t"][:ncol], ["double", "double", rng.choice(["string", "factor"])][:ncol]
        store = os.path.join(self.dir, "kept.rows")
        self.add("new", "w", "DQKBackingFileBuf")
        self.add("set", "w", "backing.file.name", q(store))
        self.add("set", "w", "num.columns", ncol)
        for i, (c, t) in enumerate(zip(names, types)):
            self.add("set", "w", "column.name", i, q(c))
            if t != "double":
                self.add("set", "w", "column.type", i, t)
        total = rng.choice([0, 1, 2, 10, 1000, 100000])
        src = self.proc(rng.choice(["DQKProcNullReader", "DQKProcRandomReader"]), None, None, "src")
        self.add("set", src, "outbuf", "w")
        self.add("set", src, "total.rows", total)
        self.add("new", "p0", "DQKPipeline")
        self.add("set", "p0", "add.proc", src)
        self.add("set", "p0", "add.buf", "w")
        self.add("set", "p0", "init")
        self.add("set", "p0", "execute", 0)
        self.add("set", "w", "close.backing.file")
        self.add("get", "p0", "error")
        said = total
        if not self.tame and rng.random() < 0.5:
            said = rng.choice([total + 1, total * 2 + 5, max(total - 1, 0), 10**12, -1, 0])
            self.hostile.append("backing file of %d rows read as %d" % (total, said))
        for _ in range(rng.choice([1, 1, 2])):
            b = self.buffer(names, types)
            # buffer() made a memory buffer: make it a reader of the kept rows
            self.lines = [l for l in self.lines if not l.startswith("new %s " % b["name"])]
            at = [i for i, l in enumerate(self.lines) if l.startswith("set %s " % b["name"])][0]
            self.lines.insert(at, "new %s DQKBackingFileBuf" % b["name"])
            self.lines.insert(at + 1, "set %s backing.file.name %s" % (b["name"], q(store)))
            self.lines.insert(at + 2, "set %s backing.file.total.rows %s" % (b["name"], said))
            b["backing"] = True
            b["src"] = {"kind": "kept", "rows": total}
            self.sink(b)
        self.add("new", "p", "DQKPipeline")
        for n in self.procs:
            if n != src:
                self.add("set", "p", "add.proc", n)
        for b in self.bufs:
            self.add("set", "p", "add.buf", b["name"])
        self.add("set", "p", "init")
        self.add("set", "p", "execute", 0)
        for n in self.procs:
            self.add("get", n, "done")
            self.add("get", n, "rows.done")
            self.add("get", n, "error")
        self.add("get", "p", "error")

    def wire_hostile(self):
        rng = self.rng
        procs = list(self.procs)
        for _ in range(rng.choice([0, 0, 0, 1, 2])):
            what = rng.choice(["self", "cycle", "twowriters", "wrongtype", "huge", "inlist", "nodeasbuf"])
            b = rng.choice(self.bufs)
            if what == "self":
                n = self.proc("DQKProcIdentity", b, b, "id")
                self.hostile.append("identity %s wired to itself on %s" % (n, b["name"]))
            elif what == "cycle":
                b2 = self.buffer(b["cols"], b["types"])
                self.proc("DQKProcIdentity", b, b2, "id")
                n = self.proc("DQKProcIdentity", b2, b, "id")
                self.hostile.append("cycle through %s and %s" % (b["name"], b2["name"]))
            elif what == "twowriters":
                self.source(b)
                self.hostile.append("two writers on %s" % b["name"])
            elif what == "wrongtype":
                n = rng.choice(procs)
                prop = rng.choice(["total.rows", "num.rows", "seed", "N.clusters", "sample.each.n",
                                   "max.rows", "num.to.print", "inbuf", "outbuf", "read"])
                val = rng.choice(['"abc"', '""', "NaN", "Inf", "-Inf", "1e300", "TRUE", "p", "NULL", q("\u00e9")])
                self.add("set", n, prop, val)
                self.hostile.append("%s %s = %s" % (n, prop, val))
            elif what == "huge":
                n = rng.choice(procs)
                prop = rng.choice(["num.rows", "output.num.rows", "total.rows", "max.rows"])
                val = rng.choice([2**31 - 1, 2**62, 10**9, -(2**31)])
                self.add("set", n, prop, val)
                self.hostile.append("%s %s = %s" % (n, prop, val))
                if prop == "total.rows" and val > 10**6:
                    self.limit = 3000
            elif what == "inlist":
                n = rng.choice(procs)
                others = rng.sample(self.bufs, min(len(self.bufs), 2))
                self.add("set", n, "inbuf.list", *[o["name"] for o in others])
                self.hostile.append("%s inbuf.list %s" % (n, [o["name"] for o in others]))
            elif what == "nodeasbuf":
                n = rng.choice(procs)
                self.add("set", n, rng.choice(["inbuf", "outbuf"]), rng.choice(procs))
                self.hostile.append("%s given a node as a buffer" % n)

    def script(self):
        return "\n".join(self.lines) + "\n"


# ---------------------------------------------------------------- running

def run_once(build, script, cwd, asan):
    env = dict(os.environ)
    if asan:
        env["ASAN_OPTIONS"] = "detect_leaks=0:allocator_may_return_null=1"
    timef = os.path.join(cwd, ".time")
    cmd = ["/usr/bin/time", "-q", "-f", "%M", "-o", timef, os.path.join(build, "tests", "dqkrun")]
    try:
        p = subprocess.run(cmd, input=script.encode("latin-1", "replace"), capture_output=True, cwd=cwd,
                           timeout=TIMEOUT, env=env)
    except subprocess.TimeoutExpired as e:
        return None, (e.stdout or b"").decode("latin-1"), "", 0
    kb = 0
    try:
        kb = int(open(timef).read().split()[-1])
    except (OSError, ValueError, IndexError):
        pass
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), kb


def stamped(text):
    """Text with the fitted documents' time stamps taken out."""
    return re.sub(r"<Timestamp>[^<]*</Timestamp>", "<Timestamp/>", text)


def answers(out):
    got = {}
    for line in out.splitlines():
        m = re.match(r"^(\S+) (\S+)((?: \S+)*) = (\w+) ?(.*)$", line)
        if m:
            v = (m.group(4), m.group(5)) if m.group(5) else ("logical", m.group(4))   # "done = TRUE"
            got[(m.group(1), m.group(2), m.group(3).strip())] = v
    return got


def unq(v):
    if v.startswith('"'):
        return re.sub(rb"\\x([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]),
                      v[1:-1].encode("latin-1")).decode("utf-8", "replace")
    return v


def expected_read(fx, sel, path):
    """The rows a file reader keeps, worked out with pandas: None when no
    oracle is easy (hostile fixtures, filters pandas would read otherwise)."""
    if fx["kind"] not in ("clean", "one", "empty", "big"):
        return None
    filt = sel.get("filter")
    py = {"x > 3": "x > 3", "x <= 10": "x <= 10", "y > 0": "y > 0", "t = 't1'": "t == 't1'",
          "x > 3 AND y < 5": "x > 3 and y < 5", None: None}
    if filt not in py or sel.get("fraction") is not None or "ascii" in sel:
        return None
    df = pd.read_csv(path, keep_default_na=False, dtype={"t": str})
    if py[filt] and len(df):
        try:
            df = df.query(py[filt])
        except TypeError:                        # a column pandas read as text
            return None
    n = len(df)
    # delimited text takes its first line from "ascii.start.row": "start.row"
    # skips nothing there, but the record count of "end.row" is counted from it
    start = sel.get("start", 0)
    start = start if start > 0 else 0
    end = sel.get("end", -1)
    if end >= 0 and end >= start:
        n = min(n, end - start + 1)
    each = sel.get("each", 0)
    if each > 1:
        n = (n + each - 1) // each
    mx = sel.get("max", 0)
    if mx > 0:
        n = min(n, mx)
    return n


def check(case, rc, out, err, kb, out2, files1, files2, asan):
    found = []
    if rc is None:
        return ["hang: no end within %d s" % TIMEOUT]
    if "AddressSanitizer" in err or "runtime error:" in err or "LeakSanitizer" in err:
        m = re.search(r"(ERROR: AddressSanitizer: [^\n]*|runtime error: [^\n]*)", err)
        found.append("asan: " + (m.group(1) if m else err[:200]))
    if rc != 0:
        found.append("crash: status %d %s" % (rc, err.strip()[-300:]))
    if kb > LIMIT_KB:
        found.append("memory: %d MB" % (kb // 1024))
    if "exception" in out and re.search(r"= string \"exception during execution|: exception$", out, re.M):
        found.append("exception: " + re.search(r"^.*exception.*$", out, re.M).group(0)[:200])
    if out2 is not None and not case.nondet:
        if stamped(out) != stamped(out2):
            a, b = out.splitlines(), out2.splitlines()
            diff = [(x, y) for x, y in zip(a, b) if x != y][:1]
            found.append("differ: %s" % (diff or "lengths %d/%d" % (len(a), len(b))))
        elif files1 != files2:
            found.append("differ: written files %s" % sorted(k for k in files1 if files1[k] != files2.get(k)))
    got = answers(out)
    for w in case.writers:
        n = w["node"]
        done = got.get((n, "done", ""), ("", ""))[1]
        error = got.get((n, "error", ""), ("", "NULL"))[1]
        rows = got.get((n, "rows.done", ""), ("", "0"))[1]
        if done != "TRUE" or error != "NULL" or not w["path"].startswith(case.dir) or w["sel"] != list(range(len(w["buf"]["cols"]))):
            continue
        if not os.path.exists(w["path"]):
            found.append("success: %s done without error, %s missing" % (n, os.path.basename(w["path"])))
            continue
        ncols = len(w["buf"]["cols"])
        try:
            df = pd.read_csv(w["path"], keep_default_na=False, dtype=str, encoding="latin-1") if ncols else None
        except pd.errors.EmptyDataError:
            df = pd.DataFrame()
        except Exception as e:  # a file pandas cannot read
            found.append("success: %s done, pandas cannot read %s: %s" % (n, os.path.basename(w["path"]), e))
            continue
        if df is not None and len(df) != int(rows):
            found.append("success: %s wrote %d rows, rows.done says %s" % (n, len(df), rows))
        # a writer fed by a reader (through identity nodes) writes the reader's rows
        src = w["buf"]
        while src["src"] and src["src"]["kind"] == "identity":
            src = src["src"]["from"]
        s = src["src"] or {}
        if s.get("kind") == "file" and not case.hostile:
            rdone = got.get((s["node"], "done", ""), ("", ""))[1]
            rerr = got.get((s["node"], "error", ""), ("", "NULL"))[1]
            if rdone == "TRUE" and rerr == "NULL":
                want = expected_read(s["fixture"], s["sel"], s["path"])
                if want is not None and df is not None and len(df) != want:
                    found.append("oracle: %s read %s with %s: %d rows written, pandas keeps %d"
                                 % (s["node"], s["fixture"]["kind"], s["sel"], len(df), want))
                if want is not None and df is not None and len(df) == want and want and \
                        src["cols"][:2] == ["x", "y"] and src["types"][:2] == ["double", "double"] \
                        and not s["sel"] and s["fixture"]["names"][:2] == ["x", "y"]:
                    ref = pd.read_csv(s["path"], keep_default_na=False)
                    gotx = df.iloc[:, 0].astype(float).to_numpy()
                    if not np.allclose(gotx, ref["x"].to_numpy(float)):
                        found.append("oracle: %s wrote x values that differ from the file" % n)
    for n, b in case.counts:
        s = b["src"] or {}
        if n in case.gone or case.hostile or s.get("kind") != "null" or b is None:
            continue
        if got.get((n, "error", ""), ("", "NULL"))[1] != "NULL" or got.get((n, "done", ""), ("", ""))[1] != "TRUE":
            continue
        total = s["rows"]
        for c in range(min(len(b["cols"]), 3)):
            if b["types"][c] != "double" or total == 0:
                continue
            col = np.arange(total, dtype=float) + c
            for prop, want in (("col.mean", col.mean()), ("col.min", col.min()), ("col.max", col.max()),
                               ("col.count.ok", float(total))):
                v = got.get((n, prop, str(c)))
                if v is None:
                    continue
                try:
                    val = float(v[1])
                except ValueError:
                    continue
                if not np.isclose(val, want, rtol=1e-9):
                    found.append("oracle: %s %s %d = %s, numpy %r" % (n, prop, c, v[1], want))
    return found


def tally(stats, case, out):
    """What the pipelines did: how many ended cleanly, how many rows moved."""
    got = answers(out)
    bad = got.get(("p", "error", ""), ("", "NULL"))[1] != "NULL"
    for n in case.procs:
        if n in case.gone:
            continue
        e = got.get((n, "error", ""), ("", "NULL"))[1]
        bad |= e != "NULL"
        if e != "NULL" and (case.tame or not TAME_ONLY):
            key = re.sub(r"\d+", "N", re.sub(r"/tmp/\S*", "PATH", e))[:110]
            stats.setdefault("texts", {}).setdefault(key, 0)
            stats["texts"][key] += 1
        bad |= got.get((n, "done", ""), ("", ""))[1] != "TRUE"
        r = got.get((n, "rows.done", ""), ("", "0"))[1]
        stats["rows"] += int(r) if r.lstrip("-").isdigit() else 0
        stats["nodes"] += 1
    stats["errors" if bad else "clean"] += 1
    if case.tame:
        stats["tame"] = stats.get("tame", 0) + 1
        stats["tame.clean"] = stats.get("tame.clean", 0) + (not bad)


def snapshot(d):
    files = {}
    for name in sorted(os.listdir(d)):
        p = os.path.join(d, name)
        # (a tree node's files "treeXXXXXX" are flagged apart when the run leaves them)
        if os.path.isfile(p) and name[0] != "." and not name.startswith(("in", "case.")) and not name.endswith(".rows") \
                and not re.fullmatch(r"tree[A-Za-z0-9]{6}", name):
            with open(p, "rb") as f:
                files[name] = re.sub(rb"<Timestamp>[^<]*</Timestamp>", b"", f.read())
    return files


def clean_outputs(d):
    for name in os.listdir(d):
        p = os.path.join(d, name)
        if os.path.isfile(p) and not name.startswith(("in", "case.")):
            os.remove(p)


# ---------------------------------------------------------------- S cases

S_SETUP = """for(lib in c("libdqkeval.so", "libdqkio.so", "libdqkmisc.so"))
  z <- dyn.load(paste("%(build)s/", lib, sep = ""))
newbuf <- function(names) {
  b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
  dqk.set(b, "num.columns", length(names))
  for(i in seq(along = names)) dqk.set(b, "column.name", i - 1, names[i])
  b
}
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
"""


def s_case(rng, build, d):
    """An S session: numbered rows, a derive written in S, a writer; the
    written file is checked against NumPy's values of the derive."""
    rows = rng.choice([0, 1, 3, 1000, 100000])
    chunk = rng.choice([1, 7, 100, 5000])
    fn, f = rng.choice([
        ("function(df) { df$z <- df$x * 2 + df$y; df }", lambda x, y: x * 2 + y),
        ("function(df) { df$z <- df$x / (df$y - 3); df }", lambda x, y: x / (y - 3)),
        ("function(df) { df$z <- log(df$x); df }", lambda x, y: np.log(x)),
        ("function(df) { df$z <- df$x[df$x > 5]; df }", None),          # a derive of the wrong length
        ("function(df) stop(\"no derive\")", None),
        ("function(df) 1", None),
        ("function(df) { df$z <- paste(df$x, \"\\u00e9\"); df }", None),
        ("function(df) { df[0, ] }", None),
    ])
    out = os.path.join(d, "s.csv")
    # hostile turns at the S prompt: settings of the wrong type, a node or a
    # buffer destroyed while wired, a transform that destroys its own node
    hostile = rng.choice(["", "", "", "", "total", "destroy.tr", "destroy.b2", "self.destroy", "chunk", "inbuf",
                          "self.destroy", "destroy.p"])
    if hostile == "self.destroy":
        fn, f = rng.choice(["function(df) { dqk.destroy.proc(tr); df }", "function(df) { dqk.destroy.buf(b1); df }",
                            "function(df) { dqk.destroy.pipeline(p, deep = T); df }",
                            "function(df) { dqk.destroy.proc(wr); df }",
                            "function(df) { dqk.set(p, \"execute\", 0); df }",
                            "function(df) { dqk.set(tr, \"init\"); df }"]), None
    extra = {"": "", "total": 'dqk.set(src, "total.rows", %s)\n' % rng.choice(['NA', '"abc"', '1e300', '-Inf', 'c(1, 2)']),
             "destroy.tr": "dqk.destroy.proc(tr)\n", "destroy.b2": "dqk.destroy.buf(b2)\n", "destroy.p": "dqk.destroy.pipeline(p, deep = T)\n",
             "self.destroy": "", "chunk": 'dqk.set(tr, "num.rows", %s)\n' % rng.choice(['0', '-1', '2^40', 'NA']),
             "inbuf": 'dqk.set(tr, "inbuf", %s)\n' % rng.choice(['p', 'tr', '"b1"', '3'])}[hostile]
    code = S_SETUP % {"build": build} + """b1 <- newbuf(c("x", "y"))
b2 <- newbuf(c("x", "y", "z"))
src <- node("DQKProcNullReader")
dqk.set(src, "total.rows", %(rows)d)
dqk.set(src, "num.rows", %(chunk)d)
dqk.set(src, "outbuf", b1)
tr <- node("DQKProcTovanTransform")
dqk.set(tr, "inbuf", b1)
dqk.set(tr, "outbuf", b2)
dqk.set(tr, "transform", %(fn)s)
wr <- node("DQKProcFile")
dqk.set(wr, "read", F)
dqk.set(wr, "file.type", "ascii")
dqk.set(wr, "file.name", "%(out)s")
dqk.set(wr, "inbuf", b2)
for(i in 0:2) dqk.set(wr, "add.selected.column", i)
p <- dqk.create("DQKPipeline", "DQKObj")
for(n in list(src, tr, wr)) dqk.set(p, "add.proc", n)
for(n in list(b1, b2)) dqk.set(p, "add.buf", n)
%(extra)sdqk.set(p, "init")
dqk.set(p, "execute", 0)
cat("src.error:", if(dqk.valid(src)) dqk.get(src, "error") else "gone", "\\n")
cat("tr.error:", if(dqk.valid(tr)) dqk.get(tr, "error") else "gone", "\\n")
cat("wr.done:", if(dqk.valid(wr)) dqk.get(wr, "done") else "gone", "\\n")
cat("wr.error:", if(dqk.valid(wr)) dqk.get(wr, "error") else "gone", "\\n")
cat("wr.rows:", if(dqk.valid(wr)) dqk.get(wr, "rows.done") else "gone", "\\n")
cat("p.error:", if(dqk.valid(p)) dqk.get(p, "error") else "gone", "\\n")
""" % {"rows": rows, "chunk": chunk, "extra": extra, "fn": '"%s"' % fn.replace("\\", "\\\\").replace('"', '\\"'), "out": out}
    return code, rows, f if not hostile else None, out


def run_s(build, code, d, asan):
    env = dict(os.environ, VOREL_BUILD=build)
    if asan:
        env["ASAN_OPTIONS"] = "detect_leaks=0:allocator_may_return_null=1"
    timef = os.path.join(d, ".time")
    try:
        p = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", timef, os.path.join(TREE, "scripts", "vorel")],
                           input=code.encode(), capture_output=True, cwd=d, timeout=TIMEOUT, env=env)
    except subprocess.TimeoutExpired:
        return None, "", "", 0
    try:
        kb = int(open(timef).read().split()[-1])
    except (OSError, ValueError, IndexError):
        kb = 0
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), kb


def check_s(rc, out, err, kb, out2, rows, f, path):
    found = []
    if rc is None:
        return ["hang (S)"]
    if "AddressSanitizer" in err or "runtime error:" in err:
        found.append("asan (S): " + err[:300])
    if rc != 0:
        found.append("crash (S): status %d %s" % (rc, err[-300:]))
    if kb > LIMIT_KB:
        found.append("memory (S): %d MB" % (kb // 1024))
    if out2 is not None and out != out2:
        found.append("differ (S)")
    m = {k: v.strip() for k, v in re.findall(r"^(\w+\.\w+): ?(.*)$", out, re.M)}
    if m.get("wr.done") in ("T", "TRUE") and m.get("wr.error", "") == "":
        if not os.path.exists(path):
            found.append("success (S): writer done, file missing")
        else:
            df = pd.read_csv(path, keep_default_na=False, dtype=str)
            if str(len(df)) != m.get("wr.rows"):
                found.append("success (S): %d rows in file, rows.done %s" % (len(df), m.get("wr.rows")))
            if f is not None and m.get("tr.error", "") == "":
                if len(df) != rows:
                    found.append("oracle (S): %d rows derived of %d" % (len(df), rows))
                elif rows:
                    x = np.arange(rows, dtype=float)
                    with np.errstate(all="ignore"):
                        want = f(x, x + 1)
                    gotz = pd.to_numeric(df.iloc[:, 2].replace({"NA": "nan", "": "nan"}), errors="coerce").to_numpy()
                    ok = np.isclose(gotz, want, rtol=1e-12, equal_nan=True) | (np.isinf(want) & (np.isnan(gotz) | (gotz == want)))
                    if not ok.all():
                        i = int(np.argmin(ok))
                        found.append("oracle (S): z[%d] = %r, numpy %r" % (i, gotz[i], want[i]))
    return found


def fitted_glm(build, scratch):
    """A GLM document for the scoring nodes: y on x fitted by the kit."""
    path = os.path.join(scratch, "fit.csv")
    with open(path, "w") as f:
        f.write("x,y\n" + "".join("%d,%g\n" % (i, 1.5 + 2 * i + (i % 3 - 1) * 0.1) for i in range(30)))
    spec = krml([("y", "dependent"), ("x", "independent")],
                '<GeneralRegressionModel targetVariableName="y" modelType="regression"><CovariateList>'
                '<Predictor name="x"/></CovariateList></GeneralRegressionModel>')
    lines = ["load %s/%s" % (build, l) for l in ("libdqkbase.so", "libdqkio.so", "libdqkmisc.so")] + [
        "new b DQKMemoryBuf", "set b num.columns 2", "set b column.name 0 x", "set b column.name 1 y",
        "new rd DQKProcFile", "set rd file.type ascii", "set rd file.name " + q(path), "set rd outbuf b",
        "new lm DQKProcILM", "set lm inbuf b", "set lm model.krml " + q(spec), "new p DQKPipeline",
        "set p add.proc rd", "set p add.proc lm", "set p add.buf b", "set p init", "set p execute 0",
        "get lm fitted.model.pmml"]
    _, out, _, _ = run_once(build, "\n".join(lines) + "\n", scratch, False)
    m = re.search(r"^lm fitted.model.pmml = string (.*)$", out, re.M)
    return unq(m.group(1)) if m else GLM_DOC


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=200)
    ap.add_argument("-s", type=int, default=1)
    ap.add_argument("--s-cases", type=int, default=20)
    ap.add_argument("--build", default=os.environ.get("KIT_BUILD", os.path.join(TREE, "build")))
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--errors", action="store_true", help="print the commonest node errors")
    ap.add_argument("--only", type=int, default=-1)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    asan = "asan" in os.path.basename(build)
    top = tempfile.mkdtemp(prefix="fuzz_kit.")
    global GLM_DOC
    GLM_DOC = fitted_glm(build, top)
    findings = []
    ran = 0
    stats = {"clean": 0, "errors": 0, "rows": 0, "nodes": 0}
    try:
        for i in range(args.n):
            if args.only >= 0 and i != args.only:
                continue
            rng = random.Random(args.s * 100003 + i)
            d = os.path.join(top, "c%d" % i)
            os.makedirs(d)
            case = Case(rng, build, d)
            case.build_graph()
            script = case.script()
            with open(os.path.join(d, "case.dqk"), "w", encoding="latin-1", errors="replace") as fh:
                fh.write(script)
            rc, out, err, kb = run_once(build, script, d, asan)
            stats["peak"] = max(stats.get("peak", 0), kb)
            files1 = snapshot(d)
            left = [n for n in sorted(os.listdir(d)) if re.fullmatch(r"tree[A-Za-z0-9]{6}", n)]
            out2, files2 = None, None
            if rc == 0:
                clean_outputs(d)
                _, out2, _, _ = run_once(build, script, d, asan)   # its files stay for the checks
                files2 = snapshot(d)
            found = check(case, rc, out, err, kb, out2, files1, files2, asan)
            if left:
                found.append("temporary: a tree node's files outlived the run: " + " ".join(left))
            ran += 1
            tally(stats, case, out)
            for f in found:
                findings.append((i, f, case.hostile))
                print("case %d: %s%s" % (i, f, ("  [%s]" % "; ".join(case.hostile)) if case.hostile else ""), flush=True)
            if not found and not args.keep:
                shutil.rmtree(d, ignore_errors=True)
        for i in range(args.s_cases):
            rng = random.Random(args.s * 7919 + i)
            d = os.path.join(top, "s%d" % i)
            os.makedirs(d)
            code, rows, f, path = s_case(rng, build, d)
            with open(os.path.join(d, "case.S"), "w") as fh:
                fh.write(code)
            rc, out, err, kb = run_s(build, code, d, asan)
            out2 = None
            if rc == 0:
                shutil.copy(path, path + ".1") if os.path.exists(path) else None
                rc2, out2, _, _ = run_s(build, code, d, asan)
                if os.path.exists(path + ".1"):
                    if open(path, "rb").read() != open(path + ".1", "rb").read():
                        out2 += "\n(files differ)"
                    os.replace(path + ".1", path)
            found = check_s(rc, out, err, kb, out2, rows, f, path)
            ran += 1
            for x in found:
                findings.append(("s%d" % i, x, []))
                print("S case %d: %s" % (i, x), flush=True)
            if not found and not args.keep:
                shutil.rmtree(d, ignore_errors=True)
    finally:
        print("%d pipelines run (%s build), %d findings; cases kept under %s" %
              (ran, "address-checked" if asan else "plain", len(findings), top))
        print("dqkrun pipelines: %d ended with every node done and no error, %d with an error "
              "on some node or the pipeline (%d of %d tame ones clean); %d nodes moved %d rows in all"
              % (stats["clean"], stats["errors"], stats.get("tame.clean", 0), stats.get("tame", 0),
                 stats["nodes"], stats["rows"]))
        print("largest peak resident size of a dqkrun run: %d MB" % (stats.get("peak", 0) // 1024))
        if args.errors:
            for k, v in sorted(stats.get("texts", {}).items(), key=lambda kv: -kv[1])[:40]:
                print("%5d %s" % (v, k))
        if not findings and not args.keep:
            shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    main()
