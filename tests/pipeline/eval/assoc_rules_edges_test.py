"""The association-rules node at its edges, from S through the pipeline
bridge: awkward items (quotes, commas, line feeds, markup characters,
invalid UTF-8, texts of 10^5 bytes, NA, repeats), empty and one-item
transactions, thresholds of 0, 1, below 0 and above 1, rule lengths of 0,
1 and 10^5, NA transaction ids, 10^4 distinct items, and settings that must
be refused with an error.

Every rule row, in the order the node writes them, is checked against a
count written from the definitions: each transaction's subsets are counted
(so only sets that occur are counted); with N transactions, the least
support count is the smallest c with c / N reaching min.support; a rule
h <- B of the set S = B + h is given when n(S) >= 1, its support count
(n(S), or n(B) with rule.support.both off) reaches that count and
n(S) / n(B) reaches min.confidence.  Rows come by set size, then by the
byte order of the set's items, heads in that order; the body of a row is in
byte order.

usage: assoc_rules_edges_test.py Vorel SHOME libdqkeval.so libapriori.so
"""
import itertools
import math
import os
import random
import subprocess
import sys
import tempfile
from collections import Counter

VOREL, SHOME, DQKEVAL, APRIORI = sys.argv[1:5]

HELPERS = r'''
z <- dyn.load("%(dqkeval)s")
z <- dyn.load("%(apriori)s")
newbuf <- function(names, types, kind, bytes) {
	b <- dqk.create(kind, c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) {
		dqk.set(b, "column.name", i - 1, names[i])
		dqk.set(b, "column.type", i - 1, types[i])
		dqk.set(b, "column.string.bytes", i - 1, bytes)
	}
	b
}
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
pipe <- function(bufs, nodes) {
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(b in bufs) dqk.set(b, "init")
	for(n in nodes) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
	dqk.set(p, "execute", 0)
	for(n in nodes) { e <- dqk.get(n, "error"); if(e != "") cat("ERROR ", e, "\002", sep = "") }
}
# the data frame d into a backing file, then the rules node over it; each
# rule row is printed with its cells between \001 and \002
mine <- function(d, types, props, outnames, outtypes, bytes) {
	b1 <- newbuf(names(d), types, "DQKBackingFileBuf", bytes)
	dqk.set(b1, "backing.file.name", "tx.rows")
	w <- node("DQKProcConvertDataFrame")
	dqk.set(w, "outbuf", b1)
	dqk.set(w, "data.address", dqk.data.address(d))
	dqk.set(w, "total.rows", length(d[[1]]))
	pipe(list(b1), list(w))
	dqk.set(b1, "close.backing.file")
	b2 <- newbuf(names(d), types, "DQKBackingFileBuf", bytes)
	dqk.set(b2, "backing.file.name", "tx.rows")
	dqk.set(b2, "backing.file.total.rows", length(d[[1]]))
	b3 <- newbuf(outnames, outtypes, "DQKMemoryBuf", bytes)
	ar <- node("DQKProcAssocRules")
	dqk.set(ar, "inbuf", b2)
	dqk.set(ar, "outbuf", b3)
	for(p in props) dqk.set(ar, p[[1]], p[[2]])
	tap <- node("DQKProcTovanTransform")
	dqk.set(tap, "inbuf", b3)
	dqk.set(tap, "transform", "function(df) { for(i in seq(along = df[[1]])) { r <- NULL; for(k in seq(along = df)) r <- c(r, paste(df[[k]][i])); cat(\"ROW\", paste(r, collapse = \"\\001\"), \"\\002\", sep = \"\") }; df }")
	pipe(list(b2, b3), list(ar, tap))
}
'''


def s_text(x):
    """An S string literal of a text (bytes outside printable ASCII as octal escapes)."""
    if x is None:
        return "NA"
    out = []
    for c in x.encode("utf-8", "surrogateescape"):
        ch = chr(c)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 32 <= c < 127:
            out.append(ch)
        else:
            out.append("\\%03o" % c)
    return '"' + "".join(out) + '"'


def s_vector(xs, numeric):
    if numeric:
        return "c(" + ", ".join("NA" if x is None else repr(float(x)) for x in xs) + ")"
    return "c(" + ", ".join(s_text(x) for x in xs) + ")"


def s_value(v):
    if isinstance(v, bool):
        return "T" if v else "F"
    if isinstance(v, str):
        return v if v == "NA" else s_text(v)
    return repr(v)


GROUPS = [("strings", "output.rule.strings"), ("items", "output.rule.items"), ("sizes", "output.rule.sizes"),
          ("measures", "output.measures"), ("counts", "output.counts")]


def layout(outputs, max_items):
    names, types = [], []
    if "strings" in outputs:
        names.append("rule"); types.append("string")
    if "items" in outputs:
        names += ["item%d" % (j + 1) for j in range(max_items)]; types += ["string"] * max_items
    for group, n in (("sizes", 3), ("measures", 3), ("counts", 5)):
        if group in outputs:
            names += ["%s%d" % (group, k) for k in range(n)]; types += ["double"] * n
    return names, types


def least_count(n, support):
    if support <= 0:
        return 0
    if support > 1:
        return n + 1
    return next(c for c in range(n + 1) if c / n >= support)


def least_frequency(min_count, confidence):
    if min_count <= 0 or confidence <= 0:
        return 0
    if confidence > 1:
        return math.ceil(min_count * confidence)
    return next(f for f in range(min_count + 1) if f / min_count >= confidence)


def oracle(txs, support, confidence, max_items, outputs, both=True):
    key = lambda x: x.encode("utf-8", "surrogateescape")
    n_tx = len(txs)
    min_count = least_count(n_tx, support)
    min_freq = least_frequency(min_count, confidence)
    largest = max((len(t) for t in txs), default=0)
    top = min(max_items, largest)
    count = Counter()
    for t in txs:
        items = sorted(t, key=key)
        for k in range(1, top + 1):
            for s in itertools.combinations(items, k):
                count[s] += 1
    freq = {s[0]: c for s, c in count.items() if len(s) == 1}
    item_count = sum(1 for c in freq.values() if c >= min_freq)
    rows = []
    for s in sorted(count, key=lambda s: (len(s), [key(x) for x in s])):
        ns = count[s]
        for h in s:
            body = tuple(x for x in s if x != h)
            nb = count[body] if body else n_tx
            supp = ns if both else nb
            conf = ns / nb
            if supp < max(min_count, 1) or conf < confidence:
                continue
            row = []
            if "strings" in outputs:
                row.append(" ".join((h, "<-") + body))
            if "items" in outputs:
                cells = (h,) + body
                row += [cells[j] if j < len(cells) else "" for j in range(max_items)]
            if "sizes" in outputs:
                row += [1, len(body), len(s)]
            if "measures" in outputs:
                row += [supp / n_tx, conf, conf / (freq[h] / n_tx)]
            if "counts" in outputs:
                row += [nb, freq[h], ns, n_tx, item_count]
            rows.append(row)
    return rows


def differs(got, want):
    if len(got) != len(want):
        return "%d rows, expected %d" % (len(got), len(want))
    for i, (a, b) in enumerate(zip(got, want)):
        if len(a) != len(b):
            return "row %d has %d cells, expected %d" % (i + 1, len(a), len(b))
        for x, y in zip(a, b):
            ok = x == y if isinstance(y, str) else math.isclose(float(x), y, rel_tol=1e-13, abs_tol=1e-15)
            if not ok:
                return "row %d: %r, expected %r" % (i + 1, [c[:40] for c in a], [str(c)[:40] for c in b])
    return None


class Case:
    def __init__(self, name, columns, types, props, txs=None, support=0.1, confidence=0.8, max_items=5,
                 outputs=("strings", "measures", "counts"), both=True, bytes_=200, error=None):
        self.name, self.txs, self.error, self.both = name, txs, error, both
        self.support, self.confidence, self.max_items, self.outputs = support, confidence, max_items, outputs
        plist = list(props) + [("min.support", support), ("min.confidence", confidence),
                               ("max.rule.items", max_items), ("rule.support.both", both)]
        plist += [(flag, group in outputs) for group, flag in GROUPS]
        names, otypes = layout(outputs, min(max_items, 20))
        if error and error.startswith("output buffer"):
            names, otypes = names[:1], otypes[:1]
        frame = "data.frame(" + ", ".join("%s = %s" % (nm, s_vector(v, t == "double"))
                                          for (nm, v), t in zip(columns, types)) + ")"
        self.script = 'cat("CASE\\002")\nmine(%s, %s, list(%s), %s, %s, %d)\n' % (
            frame, s_vector(types, False), ", ".join("list(%s, %s)" % (s_text(p), s_value(v)) for p, v in plist),
            s_vector(names, False), s_vector(otypes, False), bytes_)


def item_list(name, cells, **kw):
    """Rows of item cells (None for NA, "" for none); a transaction per row."""
    width = max(len(r) for r in cells)
    columns = [("i%d" % (k + 1), [r[k] if k < len(r) else "" for r in cells]) for k in range(width)]
    txs = [{x for x in r if x not in (None, "")} for r in cells]
    return Case(name, columns, ["string"] * width, [("add.item.column", k) for k in range(width)],
                None if kw.get("error") else txs, **kw)


def transaction_id(name, ids, items, **kw):
    """Rows of (id, item): rows next to each other with equal ids make one
    transaction; a NA id equals nothing, not even itself."""
    txs, previous = [], None
    for k, (i, it) in enumerate(zip(ids, items)):
        if k == 0 or i is None or i != previous:
            txs.append(set())
        previous = i
        if it not in (None, ""):
            txs[-1].add(it)
    return Case(name, [("id", ids), ("item", items)], ["double", "string"],
                [("input.format", "transaction.id"), ("add.id.column", 0), ("add.item.column", 1)],
                None if kw.get("error") else txs, **kw)


def cases():
    base = [["a", "b"], ["a"], ["b", "c"], ["a", "b", "c"], ["c"], ["a", "c"], ["b"], ["a", "b"]]
    long_item = "x" * 100000
    rng = random.Random(20261231)
    many = [["it%05d" % rng.randrange(10000) for _ in range(3)] for _ in range(20000)]
    yield item_list("plain", base, support=0.25, confidence=0.5)
    yield item_list("one-item transactions", [["a"], ["b"], ["a"], ["c"]], support=0.25, confidence=0.1)
    yield item_list("empty transactions count", [["a", "b"], ["", ""], ["a", "b"], ["", ""]], support=0.5,
                    confidence=0.5)
    yield item_list("an item repeated in a transaction", [["a", "a", "b"], ["a", "b", "b"], ["a", "a", "a"]],
                    support=0.5, confidence=0.5, outputs=("strings", "sizes", "measures", "counts"))
    yield item_list("NA items", [["a", None], [None, "b"], ["a", "b"]], support=0.3, confidence=0.3)
    yield item_list("quotes, commas, line feeds, markup",
                    [['q"uote', "com,ma"], ["new\nline", "<&>"], ['q"uote', "<&>"], ["com,ma", 'q"uote']],
                    support=0.25, confidence=0.3, outputs=("strings", "items", "measures"))
    yield item_list("invalid UTF-8", [["\udcff\udcfe", "\udcc3"], ["\udcff\udcfe"], ["\udcc3", "ok"]],
                    support=0.3, confidence=0.3)
    yield item_list("items of 10^5 bytes", [[long_item, "b"], [long_item], ["b", long_item]], support=0.3,
                    confidence=0.3, bytes_=100010)
    # 100 * 0.07 is a little above 7: 7 transactions of 100 have support 0.07
    yield item_list("support equal to the minimum", [["a"]] * 7 + [["b"]] * 93, support=0.07, confidence=0.05)
    # 100 * 0.07 again: b, in 7 of the 100 transactions of the body a, has
    # the confidence 0.07 (rule support of the body)
    yield item_list("confidence equal to the minimum, support of the body",
                    [["a", "b"]] * 7 + [["a"]] * 93 + [["c"]] * 100, support=0.5, confidence=0.07, both=False)
    yield item_list("support 0: only sets that occur",
                    [[c for c in "abcdefghijkl" if (t * 7 + ord(c) * 3) % 5 < 2] for t in range(6)],
                    support=0.0, confidence=0.0, max_items=12, outputs=("strings", "counts"))
    for s in (1.0, -0.5, 1.5):
        yield item_list("support %g" % s, base, support=s, confidence=0.0)
    for c in (0.0, 1.0, -1.0, 2.0):
        yield item_list("confidence %g" % c, base, support=0.25, confidence=c)
    yield item_list("rule support both off", base, support=0.25, confidence=0.5, both=False)
    for m in (0, 1, 100000):
        yield item_list("max.rule.items %d" % m, base, support=0.25, confidence=0.3, max_items=m,
                        outputs=("strings", "items", "sizes", "measures") if m == 1 else ("strings", "measures"))
    yield transaction_id("ids not grouped", [1, 2, 1, 2, 1, 3], list("abacbc"), support=0.3, confidence=0.3)
    yield transaction_id("NA ids", [None, None, 1, 1, None], list("ababa"), support=0.3, confidence=0.3)
    yield item_list("10^4 distinct items", many, support=0.0001, confidence=0.1, max_items=3)
    yield item_list("NA min.support", base, support="NA", error="min.support must be a finite number")
    yield item_list("NA min.confidence", base, confidence="NA", error="min.confidence must be a finite number")
    yield item_list("an output of one column", base, error="output buffer has 1 columns (4 needed)",
                    outputs=("strings", "measures"))


def main():
    all_cases = list(cases())
    script = HELPERS % {"dqkeval": DQKEVAL, "apriori": APRIORI} + "".join(c.script for c in all_cases)
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, ".Data"))
        env = dict(os.environ, SHOME=SHOME, HOME=work)
        r = subprocess.run([VOREL], input=script.encode("utf-8", "surrogateescape"), capture_output=True, cwd=work,
                           env=env, timeout=120)
    out = (r.stdout + r.stderr).decode("utf-8", "surrogateescape")
    if "Problem" in out:
        print(out[-3000:])
        sys.exit("the engine reported a problem")
    blocks = out.split("CASE\x02")[1:]
    if len(blocks) != len(all_cases):
        print(out[-3000:])
        sys.exit("expected %d cases, got %d" % (len(all_cases), len(blocks)))
    failures = 0
    for case, block in zip(all_cases, blocks):
        rows = [p[3:].split("\x01") for p in block.split("\x02") if p.startswith("ROW")]
        errors = [p[6:] for p in block.split("\x02") if p.startswith("ERROR ")]
        if case.error:
            problem = None if errors == [case.error] and not rows else "errors %r, %d rows" % (errors, len(rows))
        elif errors:
            problem = "errors %r" % errors
        else:
            problem = differs(rows, oracle(case.txs, case.support, case.confidence, case.max_items, case.outputs,
                                           case.both))
        if problem:
            failures += 1
            print("MISMATCH %s: %s" % (case.name, problem))
    if failures:
        sys.exit("%d of %d cases differ" % (failures, len(all_cases)))
    print("%d cases agree" % len(all_cases))


if __name__ == "__main__":
    main()
