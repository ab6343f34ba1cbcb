"""Fits each model of the kit on small data, then scores with documents whose
attributes are set to lying or hostile values, elements dropped or doubled,
and the text cut short.  Flags a run that dies on a signal, hangs, or prints
an address-checker report; prints a summary of the errors it saw.

  KIT_BUILD=build-asan /usr/bin/python3 bench/kit_user/docfuzz.py [model ...]
"""
import collections
import atexit
import os
import re
import shutil
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(__file__))
import kit

W = tempfile.mkdtemp(prefix="sf-kit-fuzz-")
atexit.register(shutil.rmtree, W, True)
kit.write_csv(W + "/bin.csv", ["x", "y"], [(i, v) for i, v in zip(range(1, 11), [0, 0, 1, 0, 1, 1, 0, 1, 1, 1])])
kit.write_csv(W + "/pts.csv", ["x1", "x2"], [(1, 1), (1.2, .9), (.8, 1.1), (5, 5), (5.2, 5.1), (4.8, 4.9)])
kit.write_csv(W + "/surv.csv", ["time", "status", "x"],
              [(12, 1, -.8), (10, 1, .2), (8, 0, -1.1), (7, 1, .5), (5, 1, -.3), (4, 0, .9), (3, 1, .4), (2, 1, 1.2)])
kit.write_csv(W + "/curve.csv", ["x", "y"], list(zip(range(11), [1, 1.2, 1.9, 2.6, 4.1, 5.5, 7.2, 8.1, 8.8, 9.1, 9.3])))

glm = kit.krml("<ColumnDefinitions>", kit.colinfo("y", "dependent"), kit.colinfo("x", "independent"),
               "</ColumnDefinitions></XTMetaData>",
               '<GeneralRegressionModel targetVariableName="y" modelType="%s"><CovariateList><Predictor name="x"/>'
               "</CovariateList></GeneralRegressionModel>")
two = kit.krml("<ColumnDefinitions>", kit.colinfo("x1", "independent"), kit.colinfo("x2", "independent"),
               "</ColumnDefinitions>", kit.stats("x1"), kit.stats("x2"),
               '<MiningSchema><MiningField name="x1"/><MiningField name="x2"/></MiningSchema></XTMetaData>')
cox = kit.krml("<ColumnDefinitions>", kit.colinfo("time", "dependent"), kit.colinfo("status", "dependent"),
               kit.colinfo("x", "independent"), "</ColumnDefinitions>",
               kit.stats("time", 1, 0, 2, 1, 8), kit.stats("status", 1, 0, 2, 1, 8), kit.stats("x", 1, 0, 2, 1, 8),
               '</XTMetaData><SurvivalModel type="CoxRegression"><CovariateList><Predictor name="x"/></CovariateList>'
               '<SurvResponse event="status" stop="time"><EventCodes failure="1" rightCensor="0"/></SurvResponse>'
               '<LinearModel><Term name="x"><TermVar value="x"/></Term></LinearModel></SurvivalModel>')
net = kit.krml("<ColumnDefinitions>", kit.colinfo("y", "dependent"), kit.colinfo("x", "independent"),
               "</ColumnDefinitions>", kit.stats("x", 5, 0, 10, 3.3166, 11),
               kit.stats("y", 5.3455, 0, 10, 3.3128, 11), "</XTMetaData>")

MODELS = {
    "ilm": ("DQKProcILM", glm % "regression", "bin.csv", ["x", "y"], [], "DQKProcGLMFit",
            [("fitted.value", "y"), ("residual", "y"), ("eta", "y")]),
    "iglm": ("DQKProcIGLM", glm % "multinomialLogistic", "bin.csv", ["x", "y"], [("epsilon", "1e-10")],
             "DQKProcGLMFit", [("fitted.value", "y"), ("eta", "y")]),
    "kmeans": ("DQKProcKMeans", two, "pts.csv", ["x1", "x2"], [("N.clusters", 2)], "DQKProcKMeansPredict",
               [("clusterMembership", ""), ("distanceToCenter", "")]),
    "prcomp": ("DQKProcPrinComp", two, "pts.csv", ["x1", "x2"], [], "DQKProcPrinCompPredict", [("copy", "x1")]),
    "cox": ("DQKProcCoxReg", cox, "surv.csv", ["time", "status", "x"], [], "DQKProcCoxRegPredict",
            [("risk", ""), ("riskSE", ""), ("survival", ""), ("survivalSE", "")], [("survival.time", "3")]),
    "neunet": ("DQKProcNeuNet", net, "curve.csv", ["x", "y"],
               [("hidden.layers", 1), ("nodes.per.layer", 2), ("epochs", 50), ("training.method", "rprop"),
                ("seed", 5)], "DQKProcNeuNetPredict", [("fitted.value", "y"), ("residual", "y")]),
}

VALUES = ["-1", "0", "1", "3", "1000000000", "4294967297", "-2147483649", "nan", "inf", "-inf", "", "abc", "1e308",
          "0.5"]


def mutants(doc):
    attrs = list(re.finditer(r'(\w+)="([^"]*)"', doc))
    for m in attrs:
        for v in VALUES:
            if v != m.group(2):
                yield "%s=%s" % (m.group(1), v), doc[:m.start(2)] + v + doc[m.end(2):]
    # each element dropped, and doubled
    for m in re.finditer(r"<(\w+)[^>]*/>", doc):
        yield "drop <%s> at %d" % (m.group(1), m.start()), doc[:m.start()] + doc[m.end():]
        yield "double <%s> at %d" % (m.group(1), m.start()), doc[:m.end()] + m.group(0) + doc[m.end():]
    for frac in (0.1, 0.3, 0.5, 0.7, 0.9, 0.99):
        k = int(len(doc) * frac)
        yield "cut at %d" % k, doc[:k]


def one(model, label, doc, outcsv):
    fitc, spec, csv, names, props, scorec, outs = MODELS[model][:7]
    extra = MODELS[model][7] if len(MODELS[model]) > 7 else ()
    try:
        p = kit.score(scorec, doc, W + "/" + csv, names, outs, outcsv, extra=extra)
    except Exception as e:  # timeout
        return model, label, "HANG " + str(e)[:80], ""
    err = p.stderr
    flag = None
    if p.returncode != 0:
        flag = "EXIT %d" % p.returncode
    if "ERROR: AddressSanitizer" in err or "runtime error" in err or "LeakSanitizer" in err:
        flag = "ASAN " + (re.search(r"(ERROR: \w+: [^\n]*|runtime error[^\n]*)", err) or re.search("(.*)", err)).group(1)
    m = re.search(r"^sc error = string (.*)$", p.stdout, re.M)
    e = kit.unq(m.group(1)) if m else "?"
    return model, label, flag, e


def main():
    chosen = sys.argv[1:] or list(MODELS)
    flags = []
    for model in chosen:
        fitc, spec, csv, names, props, scorec, outs = MODELS[model][:7]
        doc, out, p = kit.fit(fitc, spec, W + "/" + csv, names, props, store=W + "/rows-" + model)
        if not doc:
            print("FIT FAILED", model, out[-2000:], p.stderr[-2000:])
            continue
        cases = list(mutants(doc))
        errors = collections.Counter()
        with ThreadPoolExecutor(4) as ex:
            futs = [ex.submit(one, model, label, d, "%s/o-%s-%d.csv" % (W, model, i % 4 + 8 * (i % 97)))
                    for i, (label, d) in enumerate(cases)]
            for f in futs:
                model_, label, flag, e = f.result()
                errors[e[:70]] += 1
                if flag:
                    flags.append((model, label, flag))
                    print("FLAG", model, label, flag, flush=True)
        print("%s: %d cases; errors seen:" % (model, len(cases)))
        for e, n in errors.most_common(12):
            print("   %5d  %s" % (n, e))
    print("%d flags" % len(flags))


if __name__ == "__main__":
    main()
