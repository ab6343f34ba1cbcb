"""Fits on edge data and with edge settings; prints each case's error and the
fitted document's numbers for a reader to judge (or flags a crash).

  KIT_BUILD=build-asan /usr/bin/python3 bench/kit_user/edge.py [regex]
"""
import atexit
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import kit
import docfuzz as D

W = tempfile.mkdtemp(prefix="sf-kit-edge-")
atexit.register(shutil.rmtree, W, True)
X = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
SEP = [0, 0, 0, 0, 0, 1, 1, 1, 1, 1]
glm2 = kit.krml("<ColumnDefinitions>", kit.colinfo("y", "dependent"), kit.colinfo("x", "independent"),
                kit.colinfo("z", "independent"), "</ColumnDefinitions></XTMetaData>", '<GeneralRegressionModel targetVariableName="y" modelType="%s"><CovariateList>'
                '<Predictor name="x"/><Predictor name="z"/></CovariateList></GeneralRegressionModel>')
CASES = []


def case(label, klass, spec, header, rows, props=()):
    CASES.append((label, klass, spec, header, rows, list(props)))


for mt in ("regression", "multinomialLogistic", "loglinear"):
    case("glm %s separation" % mt, "DQKProcIGLM" if mt != "regression" else "DQKProcILM", D.glm % mt, ["x", "y"],
         list(zip(X, SEP)))
    case("glm %s no rows" % mt, "DQKProcIGLM", D.glm % mt, ["x", "y"], [])
    case("glm %s one row" % mt, "DQKProcIGLM", D.glm % mt, ["x", "y"], [(1, 1)])
    case("glm %s constant x" % mt, "DQKProcIGLM", D.glm % mt, ["x", "y"], [(2, v) for v in [0, 1, 1, 0, 1]])
    case("glm %s rank deficient" % mt, "DQKProcIGLM", glm2 % mt, ["x", "z", "y"],
         [(x, 2 * x, v) for x, v in zip(X, [0, 1, 0, 0, 1, 1, 0, 1, 1, 1])])
    case("glm %s all-missing x" % mt, "DQKProcIGLM", D.glm % mt, ["x", "y"], [("NA", v) for v in [0, 1, 1, 0]])
    case("glm %s nan x" % mt, "DQKProcIGLM", D.glm % mt, ["x", "y"], [(x, v) for x, v in zip(X, SEP)] + [("nan", 1)])
    case("glm %s inf x" % mt, "DQKProcIGLM", D.glm % mt, ["x", "y"], [(x, v) for x, v in zip(X, SEP)] + [("inf", 1)])
    case("glm %s string x" % mt, "DQKProcIGLM", D.glm % mt, ["x", "y"], [("abc", 1), ("2", 0), ("3", 1)])
for k in ("0", "-1", "7", "6", "1e9", "nan", "2.5", "abc"):
    case("kmeans k=%s" % k, "DQKProcKMeans", D.two, ["x1", "x2"],
         [(1, 1), (1.2, .9), (.8, 1.1), (5, 5), (5.2, 5.1), (4.8, 4.9)], [("N.clusters", k)])
case("kmeans duplicates", "DQKProcKMeans", D.two, ["x1", "x2"], [(1, 1)] * 6, [("N.clusters", 2)])
case("kmeans one row", "DQKProcKMeans", D.two, ["x1", "x2"], [(1, 1)], [("N.clusters", 2)])
case("kmeans no rows", "DQKProcKMeans", D.two, ["x1", "x2"], [], [("N.clusters", 2)])
case("kmeans nan", "DQKProcKMeans", D.two, ["x1", "x2"], [(1, 1), ("nan", 2), (5, 5), (5, "inf")], [("N.clusters", 2)])
case("kmeans ward", "DQKProcKMeans", D.two, ["x1", "x2"], [(1, 1)] * 6, [("N.clusters", 2), ("initializingCenter", 3)])
case("prcomp constant", "DQKProcPrinComp", D.two, ["x1", "x2"], [(1, v) for v in [1, 2, 3, 4]])
case("prcomp one row", "DQKProcPrinComp", D.two, ["x1", "x2"], [(1, 2)])
case("prcomp no rows", "DQKProcPrinComp", D.two, ["x1", "x2"], [])
case("prcomp all missing", "DQKProcPrinComp", D.two, ["x1", "x2"], [("NA", v) for v in [1, 2, 3]])
SURV = [(12, 1, -.8), (10, 1, .2), (8, 0, -1.1), (7, 1, .5), (5, 1, -.3), (4, 0, .9), (3, 1, .4), (2, 1, 1.2)]
case("cox all censored", "DQKProcCoxReg", D.cox, ["time", "status", "x"], [(t, 0, x) for t, s, x in SURV])
case("cox one row", "DQKProcCoxReg", D.cox, ["time", "status", "x"], [(3, 1, 1)])
case("cox no rows", "DQKProcCoxReg", D.cox, ["time", "status", "x"], [])
case("cox separation", "DQKProcCoxReg", D.cox, ["time", "status", "x"], [(t, s, i) for i, (t, s, x) in enumerate(SURV)])
case("cox constant x", "DQKProcCoxReg", D.cox, ["time", "status", "x"], [(t, s, 1) for t, s, x in SURV])
case("cox unsorted", "DQKProcCoxReg", D.cox, ["time", "status", "x"], SURV[::-1])
case("cox negative weights?", "DQKProcCoxReg", D.cox, ["time", "status", "x"], [(t, 2, x) for t, s, x in SURV])
CURVE = list(zip(range(11), [1, 1.2, 1.9, 2.6, 4.1, 5.5, 7.2, 8.1, 8.8, 9.1, 9.3]))
for k, v in [("nodes.per.layer", 0), ("nodes.per.layer", -1), ("hidden.layers", 0), ("hidden.layers", -1),
             ("epochs", 0), ("epochs", -5), ("nodes.per.layer", 100000), ("hidden.layers", 1000),
             ("validation.percent", 100), ("validation.percent", -5), ("training.method", "nosuch"),
             ("epochs", "nan"), ("seed", "nan")]:
    props = dict([("hidden.layers", 1), ("nodes.per.layer", 2), ("epochs", 20), ("training.method", "rprop"),
                  ("seed", 5)])
    props[k] = v
    case("neunet %s=%s" % (k, v), "DQKProcNeuNet", D.net, ["x", "y"], CURVE, props.items())
case("neunet one row", "DQKProcNeuNet", D.net, ["x", "y"], CURVE[:1], [("hidden.layers", 1), ("nodes.per.layer", 2),
                                                                       ("epochs", 20), ("seed", 5)])
case("neunet no rows", "DQKProcNeuNet", D.net, ["x", "y"], [], [("hidden.layers", 1), ("epochs", 20), ("seed", 5)])
case("neunet nan", "DQKProcNeuNet", D.net, ["x", "y"], CURVE + [("nan", 3), (4, "inf")],
     [("hidden.layers", 1), ("epochs", 20), ("seed", 5)])


def main():
    pat = re.compile(sys.argv[1] if len(sys.argv) > 1 else "")
    for i, (label, klass, spec, header, rows, props) in enumerate(CASES):
        if not pat.search(label):
            continue
        csv = "%s/d%d.csv" % (W, i)
        kit.write_csv(csv, header, rows)
        try:
            doc, out, p = kit.fit(klass, spec, csv, header, props, store="%s/r%d" % (W, i))
        except Exception as e:
            print("FLAG HANG", label, e)
            continue
        err = re.search(r"^n error = string (.*)$", out, re.M)
        msgs = [l for l in out.splitlines() if l.startswith("  ") or "message" in l.lower()]
        flag = "" if p.returncode == 0 and "Sanitizer" not in p.stderr and "runtime error" not in p.stderr \
            else "FLAG exit %d %s " % (p.returncode, p.stderr[-300:])
        nums = ""
        if doc:
            nums = " ".join("%s=%s" % (m.group(1), m.group(2)) for m in re.finditer(
                r'\b(beta|stdErr|expCoef|logLike|withinSS|variance|dev|weight|numberOfClusters)="([^"]*)"', doc))[:400]
        print("%s%-32s err=%s %s\n      %s" % (flag, label, kit.unq(err.group(1)) if err else "?",
                                            " | ".join(msgs)[:3000], nums))


if __name__ == "__main__":
    main()
