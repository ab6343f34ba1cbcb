"""A second implementation of the scoring interface's data and models,
written from their descriptions alone: data-dump files (reader and
writer), comma-separated data read against meta data, the conversion of a
data set to a model's input columns, and the predictions of the eight
model kinds.  The project tests compare the library with it.

Objects are tuples (mode, payload): vectors hold a Python list, lists a
list of (name, object) pairs; a list whose names vector is not one name per
element (a data set's column list has none) carries it as a third item.
"""
import math

VECTOR_MODES = range(0, 6)


def class_word(mode):
    if mode == 0:
        return "null"
    if 1 <= mode <= 5 or mode == 21:
        return "Vector"
    return {61: "Factor", 1004: "Matrix", 1005: "ModelMatrix", 1006: "DataSet"}.get(mode, "unknown")


# ---- data dumps -------------------------------------------------------------

def _element(mode, x):
    if mode == 1:
        return " %d" % (1 if x else 0)
    if mode == 2:
        return " %d" % x
    if mode == 3:
        return " %16.7e" % x
    if mode == 4:
        return " %.17g" % x
    if x == "" or any(c.isspace() for c in x):
        raise ValueError("a string of a dump is one word")
    return " " + x


def dump_object(obj, out):
    mode, payload = obj[0], obj[1]
    out.append("")
    out += ["$class", class_word(mode), "$mode", str(mode), "$length", str(len(payload))]
    if not payload:
        return
    out.append("$data")
    if mode in VECTOR_MODES:
        out.append("".join(_element(mode, x) for x in payload) + " ")
    else:
        for _, element in payload:
            dump_object(element, out)
        dump_object((5, obj[2] if len(obj) > 2 else [name for name, _ in payload]), out)


def dump_text(obj):
    lines = ["# KRCSRC data's dump", "$krcsrcVersion", "%6.2f" % 1.1]
    dump_object(obj, lines)
    return "\n".join(lines) + "\n"


class _Lines:
    def __init__(self, text):
        self.lines = text.split("\n")
        self.at = 0

    def next(self):
        if self.at >= len(self.lines):
            raise ValueError("the dump ends early")
        self.at += 1
        return self.lines[self.at - 1]

    def until(self, marker):
        while True:
            line = self.next()
            if line.startswith(marker):
                return line


def _read_object(lines):
    lines.until("$class")
    cls = lines.next()
    lines.until("$mode")
    mode = int(lines.next())
    if class_word(mode) != "unknown" and not cls.startswith(class_word(mode)):
        raise ValueError("class %s does not match mode %d" % (cls, mode))
    lines.until("$length")
    n = int(lines.next())
    if n <= 0:
        return (mode, [])
    lines.until("$data")
    if mode in VECTOR_MODES:
        words = lines.next().split()
        if mode == 1:
            return (1, [int(w) != 0 for w in words] + [False] * (n - len(words)))
        conv = {2: int, 3: float, 4: float, 5: str}[mode]
        if len(words) != n:
            raise ValueError("%d elements for length %d" % (len(words), n))
        return (mode, [conv(w) for w in words])
    elements = [_read_object(lines) for _ in range(n)]
    names = _read_object(lines)[1]
    pairs = list(zip(names + [""] * (n - len(names)), elements))
    return (mode, pairs) if len(names) == n else (mode, pairs, names)


def read_dump(text):
    lines = _Lines(text)
    lines.next()
    lines.next()
    if abs(float(lines.next()) - 1.1) > 1e-6:
        raise ValueError("wrong version")
    return _read_object(lines)


def element(obj, name):
    for n, e in obj[1]:
        if n == name:
            return e
    raise KeyError(name)


# ---- data sets ----------------------------------------------------------------

def data_set(columns, names):
    """A data set from columns: lists of floats, or (codes, levels) factors."""
    cols = []
    for c in columns:
        if isinstance(c, tuple):
            cols.append(("", (61, [("data", (2, list(c[0]))), ("levels", (5, list(c[1])))])))
        else:
            cols.append(("", (4, list(c))))
    nrow = len(columns[0][0]) if isinstance(columns[0], tuple) else len(columns[0])
    return (1006, [("data", (21, cols, [])), ("dim", (2, [nrow, len(columns)])), ("rowNames", (5, [])),
                   ("columnNames", (5, list(names)))])


def meta_data(columns, terms):
    """columns: (name, levels, split); terms: lists of column positions."""
    info = [(name, (21, [("", (5, list(levels))), ("", (2, [split]))])) for name, levels, split in columns]
    term_info = [(":".join(columns[c][0] for c in t), (5, [columns[c][0] for c in t])) for t in terms]
    return (2001, [("columnInfo", (21, info)), ("termInfo", (21, term_info))])


def _number(field):
    try:
        return float(field)
    except ValueError:
        return math.nan


def read_csv_with_model(columns, text):
    """Reads comma-separated text against model columns (name, levels, split)."""
    lines = text.split("\n")
    header = [h.lstrip(" ") for h in lines[0].split(",")]
    rows = [line.split(",") for line in lines[1:] if line != ""]
    out = []
    for name, levels, _ in columns:
        c = header.index(name)
        fields = [r[c] if c < len(r) else "" for r in rows]
        out.append((tuple(levels.index(f) for f in fields), tuple(levels)) if levels else [_number(f) for f in fields])
    return out


# ---- input conversion ------------------------------------------------------------

def convert(columns, terms, data):
    """The model input: one list of numbers (or ('factor', codes)) per
    expanded term.  data: per model column as read_csv_with_model gives."""
    nrow = len(data[0][0]) if isinstance(data[0], tuple) else len(data[0])
    out = []
    for t in terms:
        sizes = [len(columns[c][1]) for c in t]
        if len(t) == 1:
            size = len(columns[t[0]][1]) if columns[t[0]][2] > 0 else 1
        else:
            size = 1
            for s in sizes:
                if s > 0:
                    size *= s
        counters = [0] * len(t)
        for _ in range(size):
            v = [1.0] * nrow
            is_factor = False
            for c, k in zip(t, counters):
                levels, split = columns[c][1], columns[c][2]
                col = data[c]
                if isinstance(col, tuple):
                    is_factor = True
                    codes = col[0]
                    # the data's levels are the model's (read against the model)
                    for r in range(nrow):
                        g = codes[r] if 0 <= codes[r] < len(levels) else -1
                        v[r] *= (1.0 if g == k else 0.0) if split > 0 else float(g)
                else:
                    for r in range(nrow):
                        v[r] *= col[r] if split <= 0 else 0.0
            if len(t) == 1 and size == 1 and is_factor and columns[t[0]][2] == 0:
                out.append(("factor", [int(x) for x in v]))
            else:
                out.append(v)
            for i in range(len(t) - 1, -1, -1):
                if counters[i] < sizes[i] - 1:
                    counters[i] += 1
                    break
                counters[i] = 0
    return out


def values(col):
    return [float(x) for x in col[1]] if isinstance(col, tuple) else col


# ---- the eight kinds ----------------------------------------------------------------

def kmeans(X, centres, k, n, scale):
    p, nrow = len(X), len(values(X[0]))
    cols = [values(c) for c in X]
    member = []
    for i in range(nrow):
        best, bestd = 0, None
        for j in range(k):
            d = sum((cols[l][i] / scale[l] - centres[j + l * k]) ** 2 for l in range(p))
            if bestd is None or d < bestd:
                best, bestd = j, d
        member.append(float(best + 1))
    return {"PREDICT.membership": member}


def linear(X, b):
    cols = [values(c) for c in X]
    return {"PREDICT.fit": [b[0] + sum(b[l + 1] * cols[l][i] for l in range(len(cols)))
                            for i in range(len(cols[0]))]}


def logistic(X, b):
    cols = [values(c) for c in X]
    p = len(cols)
    off = 1 if len(b) == p + 1 else 0
    out = []
    for i in range(len(cols[0])):
        eta = (b[0] if off else 0.0) + sum(b[l + off] * cols[l][i] for l in range(p))
        e = math.exp(eta) if eta < 709 else math.inf
        out.append(1.0 if e == math.inf else e / (e + 1))
    return {"PREDICT.prob": out}


def pca(X, c, n, centre, scale, loading):
    cols = [values(x) for x in X]
    return {"Component%d" % j: [sum((cols[l][i] - centre[l]) * loading[j * n + l] / scale[l] for l in range(n))
                                for i in range(len(cols[0]))] for j in range(c)}


def cox(X, n, b, centre, L):
    cols = [values(x) for x in X]
    risk, se = [], []
    for i in range(len(cols[0])):
        d = [cols[l][i] - centre[l] for l in range(n)]
        lp = sum(d[l] * b[l] for l in range(n))
        y = []
        for u in range(n):
            y.append((d[u] - sum(L[u + v * n] * y[v] for v in range(u))) / L[u + u * n])
        risk.append(math.exp(lp))
        se.append(math.sqrt(math.exp(lp) * sum(t * t for t in y)))
    return {"PREDICT.risk": risk, "PREDICT.risk.se": se}


def _sigmoid(s):
    return 1.0 / (1.0 + math.exp(-s))


def network(X, nIn, nOut, nLayers, nHidden, numeric, rng, inW, hidW, outW, levels):
    cols = [values(x) for x in X]
    res = {("Pr(%s)" % l): [] for l in levels}
    names = ["Pr(%s)" % l for l in levels]
    for i in range(len(cols[0])):
        z = []
        for k in range(nIn):
            lo, hi, x = rng[2 * k], rng[2 * k + 1], cols[k][i]
            z.append(2 * (x - lo) / (hi - lo) - 1 if numeric[k] else (x - lo) / (hi - lo))
        h = [_sigmoid(sum(inW[k + u * (nIn + 1)] * z[k] for k in range(nIn)) + inW[nIn + u * (nIn + 1)])
             for u in range(nHidden)]
        for layer in range(1, nLayers):
            W = hidW[(layer - 1) * (nHidden + 1) * nHidden:]
            h = [_sigmoid(sum(W[k + u * (nHidden + 1)] * h[k] for k in range(nHidden)) + W[nHidden + u * (nHidden + 1)])
                 for u in range(nHidden)]
        o = [sum(outW[k + j * (nHidden + 1)] * h[k] for k in range(nHidden)) + outW[nHidden + j * (nHidden + 1)]
             for j in range(nOut)]
        e = [math.exp(max(min(v, 15.0), -15.0)) for v in o]
        D = 1 + sum(e)
        probs = [v / D for v in e]
        probs.append(1 - sum(probs))
        for name, pr in zip(names, probs):
            res[name].append(pr)
    return res


def _leaf(tree, node, x, Q, categorical):
    while True:
        row = tree[node]
        s = int(row["split"])
        if s < 0:
            return row
        made, false_seen = False, False
        for q in range(Q):
            f = row["comps"][q]
            if (categorical[s] and f == -1.0) or (not categorical[s] and q > 0):
                break
            v = x[s]
            truth = {0: v != f, 1: v >= f, 2: v > f, 3: v <= f, 4: v < f}[int(row["op"])]
            made = True
            if not truth:
                false_seen = True
                break
        node = 2 * node + 1 if made and not false_seen else 2 * node


def trees(X, nTrees, L, Q, counts, ids, splits, ops, comps, probs, fitted, levels, categorical):
    cols = [values(x) for x in X]
    maxNodes = max(counts)
    forest = []
    for t in range(nTrees):
        tree = {}
        for r in range(counts[t]):
            at = t * maxNodes + r
            tree[int(ids[at])] = {"split": splits[at], "op": ops[at], "comps": comps[at * Q:(at + 1) * Q],
                                  "fit": fitted[at], "probs": probs[at * L:(at + 1) * L]}
        forest.append(tree)
    names = ["Pr(%s)" % l for l in levels] if L > 0 else ["PREDICT.fit"]
    res = {n: [] for n in names}
    for i in range(len(cols[0])):
        x = [c[i] for c in cols]
        acc = [0.0] * len(names)
        for tree in forest:
            leaf = _leaf(tree, 1, x, Q, categorical)
            add = leaf["probs"] if L > 0 else [leaf["fit"]]
            acc = [a + b for a, b in zip(acc, add)]
        for n, a in zip(names, acc):
            res[n].append(a / nTrees)
    return res


def naive_bayes(X, nDep, counts, priors, probs, classes):
    codes = [x[1] for x in X]
    nr = max(counts) * nDep
    res = {"Pr(%s)" % c: [] for c in classes}
    for i in range(len(codes[0])):
        v = list(priors)
        for j, cj in enumerate(codes):
            g = cj[i]
            v = [v[d] * probs[(g * nDep + d) + j * nr] for d in range(nDep)]
        s = sum(v)
        for d, c in enumerate(classes):
            res["Pr(%s)" % c].append(v[d] / s)
    return res
