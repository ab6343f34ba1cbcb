"""End-to-end test of the scoring interface from C.

  scoring_projects_test.py LIBDQKMISC TEMPLATES KRATER_EXPORT MODELS_SRC

1. Writes the parameters of eight models (k-means, linear and logistic
   regression, principal components, Cox, neural network, tree ensemble,
   naive Bayes) as params.h and a comma-separated data file, builds the
   plain C user scoring_c_test.c with cc against the library, and runs it:
   it builds the models, reads the data with KraterDataSet_createWithModel
   and scores it.
2. The predictions must agree with krater_reference.py, written from the
   models' descriptions alone.
3. The dumps the library wrote are read by the reference reader and written
   again by its writer: the texts must be the same; the library must read
   what the reference writer wrote (a copy through the library is the same
   text).
4. Each model is exported as a scoring project by the generator; with the
   reference writer's dump of the data as input.txt, `cc *.c -lm` builds
   the project and its program prints what the library's predict gave.
"""
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import krater_reference as ref  # noqa: E402

LIB, TEMPLATES, EXPORT, MODELS = sys.argv[1:5]
HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(88)


def unif(n, lo=-1.0, hi=1.0):
    return [rng.uniform(lo, hi) for _ in range(n)]


G = ["a", "b", "c"]
H = ["u", "v"]
X1, X2, X3 = ("x1", [], 0), ("x2", [], 0), ("x3", [], 0)

# kind -> (meta columns, terms, parameters)
KINDS = {
    "KMeansCluster": ([X1, X2, ("g", G, 1)], None,
                      dict(k=3, n=5, centres=unif(15), scale=unif(5, 0.5, 2.0), sizes=[4, 5, 6])),
    "LinearRegression": ([X1, X2, ("g", G, 1), ("h", H, 1)], [[0], [1], [2], [0, 3]], dict(n=8, coef=unif(8))),
    "LogisticRegression": ([X1, X3, ("h", H, -1)], None, dict(n=3, coef=unif(3, -3, 3))),
    "PrincipalComponents": ([X1, X2, X3], None,
                            dict(c=2, n=3, centre=unif(3), scale=unif(3, 0.5, 2), loading=unif(6))),
    "CoxRegression": ([X1, X2], None,
                      dict(n=2, t=2, coef=unif(2), centre=unif(2), surv=unif(10, 0, 1), chol=[1.5, 0.3, 99.0, 0.8])),
    "NeuralNetwork": ([X1, X2], None,
                      dict(nIn=2, nOut=2, nLayers=2, nHidden=3, numeric=[1, 0], range=[-3, 3, -2, 3, 0, 1],
                           inW=unif(9, -2, 2), hidW=unif(12, -2, 2), outW=unif(8, -3, 3), levels=["lo", "mid", "hi"])),
    "Tree": ([X1, ("g", G, 0)], None,
             dict(nTrees=2, L=2, Q=3, counts=[3, 3], ids=[1, 2, 3, 1, 2, 3], splits=[0, -1, -1, 1, -1, -1],
                  ops=[1, 0, 0, 0, 0, 0], comps=[0.0, 0, 0] + [0] * 6 + [0.0, 2.0, -1.0] + [0] * 6,
                  probs=[0, 0, 0.9, 0.1, 0.2, 0.8, 0, 0, 0.6, 0.4, 0.3, 0.7], fitted=[0] * 6, levels=["no", "yes"])),
    "NaiveBayes": ([("g", G, 0), ("h", H, 0)], None,
                   dict(nIndep=2, nDep=2, counts=[3, 2], priors=[0.3, 0.7],
                        probs=[0.2, 0.5, 0.3, 0.1, 0.5, 0.4, 0.6, 0.3, 0.4, 0.7, 0.0, 0.0], classes=["neg", "pos"])),
}
PREFIX = {"KMeansCluster": "KM", "LinearRegression": "LIN", "LogisticRegression": "LOG",
          "PrincipalComponents": "PCA", "CoxRegression": "COX", "NeuralNetwork": "NN", "Tree": "TR",
          "NaiveBayes": "NB"}
RENAME = {"NN": {"inW": "in", "hidW": "hidden", "outW": "out"}}


def c_array(ctype, name, xs):
    if ctype == "const char*":
        body = ", ".join('"%s"' % x for x in xs)
        return "static const char* const %s[] = {%s};\n" % (name, body)
    fmt = repr if ctype == "double" else str
    return "static const %s %s[] = {%s};\n" % (ctype, name, ", ".join(fmt(float(x) if ctype == "double" else x)
                                                                       for x in xs))


def terms_of(cols, terms):
    return terms if terms else [[i] for i in range(len(cols))]


def write_params(path):
    out = ["/* written by scoring_projects_test.py */\n"]
    for kind, (cols, terms, params) in KINDS.items():
        terms = terms_of(cols, terms)
        for name, levels, _ in cols:
            if levels:
                out.append(c_array("const char*", "%s_lev_%s" % (kind, name), levels))
        out.append("static const MetaCol %s_cols[] = {%s};\n" % (kind, ", ".join(
            '{"%s", %d, %s, %d}' % (n, len(l), ("%s_lev_%s" % (kind, n)) if l else "NULL", s) for n, l, s in cols)))
        table = []
        for t in terms:
            table += [t.count(i) for i in range(len(cols))]
        out.append(c_array("int64_t", kind + "_terms", table))
        out.append(c_array("const char*", kind + "_termNames", [":".join(cols[c][0] for c in t) for t in terms]))
        out.append("#define %s_NCOL %d\n#define %s_NTERM %d\n" % (kind, len(cols), kind, len(terms)))
        p = PREFIX[kind]
        for key, value in params.items():
            cname = "%s_%s" % (p, RENAME.get(p, {}).get(key, key))
            if isinstance(value, list):
                if isinstance(value[0], str):
                    out.append(c_array("const char*", cname, value))
                elif key in ("sizes", "counts", "numeric"):
                    out.append(c_array("int64_t", cname, value))
                else:
                    out.append(c_array("double", cname, value))
            else:
                out.append("#define %s %d\n" % (cname, value))
    with open(path, "w") as f:
        f.write("".join(out))


def write_data(path, n=25):
    rows = []
    for _ in range(n):
        rows.append([repr(rng.gauss(0, 1)), repr(rng.uniform(-2, 3)), repr(rng.gauss(1, 2)), rng.choice(G),
                     rng.choice(H), "skipme"])
    rows[0][0] = "0.0"  # a tree split value met exactly
    with open(path, "w") as f:
        f.write('x1, x2,"x3",g,h,unused\n')
        for r in rows:
            f.write(",".join(r) + "\n")
    return open(path).read()


def reference(kind, text):
    cols, terms, p = KINDS[kind]
    terms = terms_of(cols, terms)
    data = ref.read_csv_with_model(cols, text.replace('"x3"', "x3"))
    X = ref.convert(cols, terms, data)
    if kind == "KMeansCluster":
        return ref.kmeans(X, p["centres"], p["k"], p["n"], p["scale"])
    if kind == "LinearRegression":
        return ref.linear(X, p["coef"])
    if kind == "LogisticRegression":
        return ref.logistic(X, p["coef"])
    if kind == "PrincipalComponents":
        return ref.pca(X, p["c"], p["n"], p["centre"], p["scale"], p["loading"])
    if kind == "CoxRegression":
        return ref.cox(X, p["n"], p["coef"], p["centre"], p["chol"])
    if kind == "NeuralNetwork":
        return ref.network(X, p["nIn"], p["nOut"], p["nLayers"], p["nHidden"], p["numeric"], p["range"], p["inW"],
                           p["hidW"], p["outW"], p["levels"])
    if kind == "Tree":
        return ref.trees(X, p["nTrees"], p["L"], p["Q"], p["counts"], p["ids"], p["splits"], p["ops"], p["comps"],
                         p["probs"], p["fitted"], p["levels"], [bool(c[1]) for c in cols])
    return ref.naive_bayes(X, p["nDep"], p["counts"], p["priors"], p["probs"], p["classes"])


def read_predictions(text):
    lines = [l for l in text.split("\n") if l]
    names = lines[0].split(",")
    cols = {n: [] for n in names}
    for line in lines[1:]:
        for n, v in zip(names, line.split(",")):
            cols[n].append(float(v))
    return names, cols


def same(a, b):
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return abs(a - b) <= 1e-12 * max(1.0, abs(a), abs(b))


failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(cmd, cwd, **kw):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=120, **kw)


def main():
    tmp = tempfile.mkdtemp(prefix="krater_projects_")
    try:
        write_params(os.path.join(tmp, "params.h"))
        csv = os.path.join(tmp, "data.csv")
        text = write_data(csv)
        libdir = os.path.dirname(os.path.abspath(LIB))
        exe = os.path.join(tmp, "scoring_c_test")
        r = run(["cc", "-std=c11", "-Wall", "-Wextra", "-Werror", "-I", MODELS, "-I", tmp, "-o", exe,
                 os.path.join(HERE, "scoring_c_test.c"), "-L", libdir, "-ldqkmisc", "-Wl,-rpath," + libdir], tmp)
        check(r.returncode == 0, "C test builds: " + r.stderr)
        if r.returncode:
            return
        r = run([exe, "score", csv], tmp)
        check(r.returncode == 0, "C test scores: " + r.stderr)
        for kind in KINDS:
            with open(os.path.join(tmp, kind + ".pred.csv")) as f:
                pred_text = f.read()
            names, got = read_predictions(pred_text)
            want = reference(kind, text)
            check(names == list(want), "%s: columns %s, reference %s" % (kind, names, list(want)))
            for n in names:
                if n in want:
                    check(len(got[n]) == len(want[n]) and all(same(a, b) for a, b in zip(got[n], want[n])),
                          "%s: column %s differs\n  %s\n  %s" % (kind, n, got[n], want[n]))
            # Dumps: the reference reader and writer reproduce the library's text.
            for part in ("model", "input"):
                path = os.path.join(tmp, "%s.%s.txt" % (kind, part))
                lib_text = open(path).read()
                obj = ref.read_dump(lib_text)
                check(ref.dump_text(obj) == lib_text, "%s: the reference rewrites %s.txt differently" % (kind, part))
            # The project: exported by the generator, scored with the
            # reference writer's dump of the data.
            proj = os.path.join(tmp, "project_" + kind)
            args = [EXPORT, os.path.join(tmp, kind + ".model.txt"), kind, proj, TEMPLATES]
            if kind == "CoxRegression":  # the numeric-matrix route of writeModelInputAndC
                args.append(os.path.join(tmp, kind + ".input.txt"))
            r = run(args, tmp)
            check(r.returncode == 0 and r.stdout.strip() == "1", "%s: export: %s %s" % (kind, r.stdout, r.stderr))
            expected = sorted(["readme.txt", "KrObjects.h", "KrObjects.c", "Kr%s.h" % kind, "Kr%s.c" % kind,
                               "main.c", "model.txt"] + (["input.txt"] if len(args) > 5 else []))
            check(sorted(os.listdir(proj)) == expected, "%s: project files %s" % (kind, sorted(os.listdir(proj))))
            readme = open(os.path.join(proj, "readme.txt")).read()
            check("$$model" not in readme and ("Kr%s.h" % kind) in readme, kind + ": readme words")
            if len(args) <= 5:
                obj = ref.read_dump(open(os.path.join(tmp, kind + ".input.txt")).read())
                with open(os.path.join(proj, "input.txt"), "w") as f:
                    f.write(ref.dump_text(obj))
            r = run("cc -o score *.c -lm", proj, shell=True)
            check(r.returncode == 0, "%s: project builds: %s" % (kind, r.stderr))
            r = run(["./score"], proj)
            check(r.returncode == 0, "%s: project scores: %s" % (kind, r.stderr))
            pnames, pgot = read_predictions(r.stdout)
            check(pnames == names and all(all(same(a, b) for a, b in zip(pgot[n], got[n])) and
                                          len(pgot[n]) == len(got[n]) for n in names),
                  "%s: the project prints\n%s\nthe library gave\n%s" % (kind, r.stdout, pred_text))
        # The self-test reads the example file of the template directory.
        r = run([exe, "selftest"], tmp)
        check(r.returncode == 0 and "     x, g, y\n[1,] 1.5, a, 10\n" in r.stdout and "x, g(a), g(b), y\n" in r.stdout,
              "self-test: %s %s" % (r.stdout, r.stderr))
        # The library reads what the reference wrote: a copy through it is the same text.
        obj = ref.data_set([[0.1, -2.5e-300, math.inf], ([1, 0, 1], ["p", "q"])], ["x", "f"])
        for name, o in (("ds", obj), ("bools", (1, [True, False, True])), ("longs", (2, [-2, 7, 1 << 40])),
                        ("floats", (3, [1.5, -0.25])), ("empty", (21, []))):
            src, dst = os.path.join(tmp, name + ".py.txt"), os.path.join(tmp, name + ".lib.txt")
            with open(src, "w") as f:
                f.write(ref.dump_text(o))
            r = run([exe, "copy", src, dst], tmp)
            check(r.returncode == 0 and open(dst).read() == open(src).read(), "copy of %s through the library" % name)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


main()
if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("scoring projects: all checks passed")
