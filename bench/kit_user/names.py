"""Column names from data through the fits' documents and the scoring
export: each fitted document must parse (python's xml), hold the name as it
was, and score as the plain-named one does; the C project must build and
score the same.

  /usr/bin/python3 bench/kit_user/names.py
"""
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.dom.minidom

sys.path.insert(0, os.path.dirname(__file__))
import kit
import docfuzz as D

W = tempfile.mkdtemp(prefix="sf-kit-names-")
atexit.register(shutil.rmtree, W, True)
NAMES = ["plain", 'a"b', "x<&y>", "*/ int x; /*", "p\nq", "t\tu", "o'k", "caf\u00e9", '"+system("id")+"', "r\rs",
         "]]>", "a b", "\x01ctl", "--><!--"]
kit.write_csv(W + "/pts.csv", ["x1", "x2"], [(1, 1), (1.2, .9), (.8, 1.1), (5, 5), (5.2, 5.1), (4.8, 4.9)])
kit.write_csv(W + "/new.csv", ["x1", "x2"], [(.5, .5), (6, 6), (3.2, 3.2)])
kit.write_csv(W + "/bin.csv", ["x", "y"], [(i, v) for i, v in zip(range(1, 11), [0, 0, 1, 0, 1, 1, 0, 1, 1, 1])])


def two(name):
    return kit.krml("<ColumnDefinitions>", kit.colinfo(name, "independent"), kit.colinfo("x2", "independent"),
                    "</ColumnDefinitions>", kit.stats(name), kit.stats("x2"),
                    "<MiningSchema><MiningField name=%s/><MiningField name=\"x2\"/></MiningSchema></XTMetaData>"
                    % kit.xa(name))


def glm(name):
    return kit.krml("<ColumnDefinitions>", kit.colinfo("y", "dependent"), kit.colinfo(name, "independent"),
                    "</ColumnDefinitions></XTMetaData>",
                    '<GeneralRegressionModel targetVariableName="y" modelType="regression"><CovariateList>'
                    "<Predictor name=%s/></CovariateList></GeneralRegressionModel>" % kit.xa(name))


def names_in(doc):
    d = xml.dom.minidom.parseString(doc.encode("utf-8"))
    out = set()
    for tag, attr in (("ColumnInfo", "name"), ("Predictor", "name"), ("MiningField", "name"), ("Parameter", "name"),
                      ("PPCell", "predictorName"), ("ClusteringField", "field"), ("UnivariateStats", "field")):
        for e in d.getElementsByTagName(tag):
            if e.hasAttribute(attr):
                out.add(e.getAttribute(attr))
    return out


def scores(path):
    try:
        return open(path).read().splitlines()[1:]
    except OSError:
        return None


def csvfile(path, header, rows):
    import csv
    with open(path, "w", newline="") as f:
        w = csv.writer(f, quoting=csv.QUOTE_NONNUMERIC)
        w.writerow(header)
        for r in rows:
            w.writerow(r)


def main():
    base = {}
    for name in NAMES:
        csvfile(W + "/pts.csv", [name, "x2"], [(1, 1), (1.2, .9), (.8, 1.1), (5, 5), (5.2, 5.1), (4.8, 4.9)])
        csvfile(W + "/new.csv", [name, "x2"], [(.5, .5), (6, 6), (3.2, 3.2)])
        csvfile(W + "/bin.csv", [name, "y"], [(i, v) for i, v in zip(range(1, 11), [0, 0, 1, 0, 1, 1, 0, 1, 1, 1])])
        for kind in ("kmeans", "ilm"):
            if kind == "kmeans":
                doc, out, p = kit.fit("DQKProcKMeans", two(name), W + "/pts.csv", [name, "x2"], [("N.clusters", 2)],
                                      store=W + "/r")
                scorer, csv, cols, outs = "DQKProcKMeansPredict", "new.csv", [name, "x2"], [("clusterMembership", ""),
                                                                                             ("distanceToCenter", "")]
            else:
                doc, out, p = kit.fit("DQKProcILM", glm(name), W + "/bin.csv", [name, "y"], store=W + "/r")
                scorer, csv, cols, outs = "DQKProcGLMFit", "bin.csv", [name, "y"], [("fitted.value", "y")]
            tag = "%-22r %-6s" % (name, kind)
            if not doc:
                print(tag, "FIT ERROR", re.findall(r"n error = (.*)", out), p.stderr[-200:])
                continue
            try:
                got = names_in(doc)
                parsed = "parses" if name in got else "NAME CHANGED %r" % sorted(got)
            except Exception as e:
                parsed = "XML ERROR %s" % e
            sp = kit.score(scorer, doc, W + "/" + csv, cols, outs, W + "/s.csv")
            s = scores(W + "/s.csv")
            os.remove(W + "/s.csv") if os.path.exists(W + "/s.csv") else None
            err = re.findall(r"sc error = (.*)", sp.stdout)
            if name == "plain":
                base[kind] = s
            same = "same scores" if s == base.get(kind) else "SCORES DIFFER %s %s" % (s, err)
            # the C project
            proj = W + "/proj-%s-%d" % (kind, NAMES.index(name))
            g = kit.Script()
            g.add("new", "g", scorer)
            g.add("set", "g", "model.xml", kit.q(doc))
            g.add("set", "g", "define.cgenerator", kit.q(proj), kit.q(kit.BUILD + "/scoring-templates"))
            g.pipeline("p", ["g"], [])
            g.add("get", "g", "error")
            gp = kit.run(g)
            gerr = re.findall(r"g error = (.*)", gp.stdout)
            c = "no project (%s)" % gerr
            if os.path.exists(proj + "/main.c") and not os.path.exists(proj + "/model.txt"):
                c = "PROJECT WITHOUT model.txt (%s)" % gerr
            elif os.path.exists(proj + "/main.c"):
                b = subprocess.run("cc -o score *.c -lm", shell=True, cwd=proj, capture_output=True, text=True)
                c = "C builds" if b.returncode == 0 else "C BUILD FAILS " + b.stderr[:200]
            print(tag, parsed, "|", same, "|", c, "|", gp.returncode, p.returncode, sp.returncode)


if __name__ == "__main__":
    main()
