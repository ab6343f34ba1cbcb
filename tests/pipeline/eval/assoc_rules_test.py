"""Association rules through the pipeline bridge against a brute-force
enumerator written from the definitions: for each input format and set of
output columns the engine's rule rows must equal the enumerator's.

The enumerator counts, for every set S of items with at most
min(max.rule.items, largest transaction) items, the transactions that hold
S; a rule h <- S minus h is given when n(S) reaches ceil(N * min.support)
and n(S) / n(S minus h) reaches min.confidence; support n(S) / N, lift
confidence / (n(h) / N); the counts are the body's, the head's and the
rule's, N and the number of items that occur in at least
ceil(ceil(N * min.support) * min.confidence) transactions.

usage: assoc_rules_test.py Vorel SHOME libdqkeval.so libapriori.so
"""
import itertools
import math
import os
import random
import subprocess
import sys
import tempfile

VOREL, SHOME, DQKEVAL, APRIORI = sys.argv[1:5]

HELPERS = r'''
z <- dyn.load("%(dqkeval)s")
z <- dyn.load("%(apriori)s")
newbuf <- function(names, types, kind = "DQKMemoryBuf") {
	b <- dqk.create(kind, c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) {
		dqk.set(b, "column.name", i - 1, names[i])
		dqk.set(b, "column.type", i - 1, types[i])
		dqk.set(b, "column.string.bytes", i - 1, 200)
	}
	b
}
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
pipe <- function(bufs, nodes) {
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(b in bufs) dqk.set(b, "init")
	for(n in nodes) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
	dqk.set(p, "execute", 100000)
	for(n in nodes) { e <- dqk.get(n, "error"); if(e != "") cat("ERROR", e, "\n") }
}
# the data frame d into a backing file, then the rules node over it
mine <- function(d, types, props, outnames, outtypes) {
	b1 <- newbuf(names(d), types, "DQKBackingFileBuf")
	dqk.set(b1, "backing.file.name", "tx.rows")
	w <- node("DQKProcConvertDataFrame")
	dqk.set(w, "outbuf", b1)
	dqk.set(w, "data.address", dqk.data.address(d))
	dqk.set(w, "total.rows", length(d[[1]]))
	pipe(list(b1), list(w))
	dqk.set(b1, "close.backing.file")
	b2 <- newbuf(names(d), types, "DQKBackingFileBuf")
	dqk.set(b2, "backing.file.name", "tx.rows")
	dqk.set(b2, "backing.file.total.rows", length(d[[1]]))
	b3 <- newbuf(outnames, outtypes)
	ar <- node("DQKProcAssocRules")
	dqk.set(ar, "inbuf", b2)
	dqk.set(ar, "outbuf", b3)
	for(p in props) dqk.set(ar, p[[1]], p[[2]])
	tap <- node("DQKProcTovanTransform")
	dqk.set(tap, "inbuf", b3)
	dqk.set(tap, "transform", "function(df) { for(i in seq(along = df[[1]])) { r <- NULL; for(k in seq(along = df)) r <- c(r, paste(df[[k]][i])); cat(\"ROW\", paste(r, collapse = \"|\"), \"\\n\", sep = \"|\") }; df }")
	pipe(list(b2, b3), list(ar, tap))
}
'''


def s_strings(xs):
    return "c(" + ", ".join('"%s"' % x for x in xs) + ")"


def s_numbers(xs):
    return "c(" + ", ".join(repr(float(x)) for x in xs) + ")"


def brute_force(transactions, min_support, min_confidence, max_rule_items, min_rule_items, outputs):
    n_tx = len(transactions)
    min_count = math.ceil(n_tx * min_support)
    min_freq = math.ceil(min_count * min_confidence)
    items = sorted({i for t in transactions for i in t})
    freq = {i: sum(1 for t in transactions if i in t) for i in items}
    item_count = sum(1 for i in items if freq[i] >= min_freq)
    largest = max((len(t) for t in transactions), default=0)
    max_size = min(max_rule_items, largest)

    def n(s):
        return sum(1 for t in transactions if set(s) <= t)

    rows = []
    for size in range(max(min_rule_items, 1), max_size + 1):
        for s in itertools.combinations(items, size):
            ns = n(s)
            if ns < min_count:
                continue
            for h in s:
                body = sorted((x for x in s if x != h), key=lambda x: x.encode())
                nb = n(body)
                conf = ns / nb
                if conf < min_confidence:
                    continue
                nh = n([h])
                row = []
                if "strings" in outputs:
                    row.append(" ".join([h, "<-"] + body))
                if "items" in outputs:
                    cells = [h] + body
                    row += [cells[j] if j < len(cells) and j < max_size else "" for j in range(max_rule_items)]
                if "sizes" in outputs:
                    row += [1, len(body), size]
                if "measures" in outputs:
                    row += [ns / n_tx, conf, conf / (nh / n_tx)]
                if "counts" in outputs:
                    row += [nb, nh, ns, n_tx, item_count]
                rows.append(row)
    return rows, min_count


def same(engine_rows, oracle_rows):
    def key(r):
        return [str(x) for x in r]
    e = sorted(engine_rows, key=key)
    o = sorted(oracle_rows, key=key)
    if len(e) != len(o):
        return False
    for a, b in zip(e, o):
        if len(a) != len(b):
            return False
        for x, y in zip(a, b):
            if isinstance(y, str):
                if x != y:
                    return False
            elif not math.isclose(float(x), y, rel_tol=1e-12, abs_tol=1e-12):
                return False
    return True


def frame(columns):
    parts = []
    for name, values in columns:
        v = s_strings(values) if isinstance(values[0], str) else s_numbers(values)
        parts.append("%s = %s" % (name, v))
    return "data.frame(" + ", ".join(parts) + ")"


def case_inputs(fmt, rng):
    """The data frame columns, their buffer types, node properties and the
    transactions (sets of item texts) they stand for."""
    letters = ["a", "b", "c", "d", "e"]
    nrow = rng.randint(6, 11)
    if fmt == "item.list":
        cols = [[], [], []]
        txs = []
        for _ in range(nrow):
            chosen = rng.sample(letters, rng.randint(1, 3))
            cells = chosen + [""] * (3 - len(chosen))
            rng.shuffle(cells)
            for k in range(3):
                cols[k].append(cells[k])
            txs.append(set(chosen))
        columns = [("i%d" % (k + 1), cols[k]) for k in range(3)]
        return columns, ["string"] * 3, [("add.item.column", k) for k in range(3)], txs
    if fmt == "column.value":
        colour = [rng.choice(["red", "blue", ""]) for _ in range(nrow)]
        size = [rng.choice(["big", "small"]) for _ in range(nrow)]
        txs = [{x for x in ("colour=" + c if c else None, "size=" + s) if x} for c, s in zip(colour, size)]
        return [("colour", colour), ("size", size)], ["string", "string"], \
            [("add.item.column", 0), ("add.item.column", 1)], txs
    if fmt == "column.flag":
        a = [rng.choice([0, 1]) for _ in range(nrow)]
        b = [rng.choice([0, 1, 2]) for _ in range(nrow)]
        c = [rng.choice(["0", "", "1", "no"]) for _ in range(nrow)]
        txs = [{x for x, on in (("a", a[i] != 0), ("b", b[i] != 0), ("c", c[i] not in ("0", ""))) if on}
               for i in range(nrow)]
        return [("a", a), ("b", b), ("c", c)], ["double", "double", "string"], \
            [("add.item.column", k) for k in range(3)], txs
    # transaction.id: rows of (id, item); equal ids next to each other make one transaction
    ids, items, txs = [], [], []
    current = None
    for _ in range(nrow):
        t = rng.choice([1, 2, 3])
        it = rng.choice(letters[:4])
        ids.append(t)
        items.append(it)
        if t != current:
            txs.append(set())
            current = t
        txs[-1].add(it)
    return [("id", ids), ("item", items)], ["double", "string"], \
        [("add.id.column", 0), ("add.item.column", 1)], txs


OUTPUT_SETS = [
    ("strings", "measures"),
    ("items", "sizes", "measures", "counts"),
    ("strings", "counts"),
]


def output_layout(outputs, max_rule_items):
    names, types = [], []
    if "strings" in outputs:
        names.append("rule"); types.append("string")
    if "items" in outputs:
        for j in range(max_rule_items):
            names.append("item%d" % (j + 1)); types.append("string")
    for group, cols in (("sizes", ["head.size", "body.size", "rule.size"]),
                        ("measures", ["support", "confidence", "lift"]),
                        ("counts", ["body.count", "head.count", "rule.count", "transactions", "items"])):
        if group in outputs:
            names += cols; types += ["double"] * len(cols)
    return names, types


def main():
    rng = random.Random(20261219)
    helpers = HELPERS % {"dqkeval": DQKEVAL, "apriori": APRIORI}
    script = [helpers]
    expected = []
    cases = []
    for fmt in ("item.list", "column.value", "column.flag", "transaction.id"):
        for outputs in OUTPUT_SETS:
            for trial in range(2):
                columns, types, props, txs = case_inputs(fmt, rng)
                ms = rng.choice([0.1, 0.2, 0.25, 0.3])
                mc = rng.choice([0.3, 0.5, 0.8])
                mri = rng.choice([2, 3, 5])
                cases.append((fmt, outputs, columns, types, props, txs, ms, mc, mri))
    # 7 transactions with min.support 0.25: sets seen once stay out
    seven = [("i1", ["a", "a", "b", "b", "c", "d", "e"]), ("i2", ["b", "b", "c", "", "d", "e", "a"])]
    txs7 = [{x for x in (seven[0][1][i], seven[1][1][i]) if x} for i in range(7)]
    cases.append(("item.list", ("strings", "measures", "counts"), seven, ["string", "string"],
                  [("add.item.column", 0), ("add.item.column", 1)], txs7, 0.25, 0.1, 5))
    for fmt, outputs, columns, types, props, txs, ms, mc, mri in cases:
        flags = ["output.rule.strings", "output.rule.items", "output.rule.sizes", "output.measures", "output.counts"]
        groups = ["strings", "items", "sizes", "measures", "counts"]
        plist = [("input.format", '"%s"' % fmt), ("min.support", repr(ms)), ("min.confidence", repr(mc)),
                 ("max.rule.items", str(mri))]
        plist += [(f, "T" if g in outputs else "F") for f, g in zip(flags, groups)]
        plist += [(p, str(v)) for p, v in props]
        names, otypes = output_layout(outputs, mri)
        script.append('cat("CASE\\n")')
        script.append("mine(%s, %s, list(%s), %s, %s)" % (
            frame(columns), s_strings(types),
            ", ".join('list("%s", %s)' % (p, v) for p, v in plist), s_strings(names), s_strings(otypes)))
        rows, min_count = brute_force(txs, ms, mc, mri, 1, outputs)
        expected.append((fmt, outputs, rows, min_count, len(txs)))
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, ".Data"))
        env = dict(os.environ, SHOME=SHOME, HOME=work)
        r = subprocess.run([VOREL], input="\n".join(script) + "\n", capture_output=True, text=True, cwd=work,
                           env=env, timeout=300)
    out = r.stdout + r.stderr
    if "ERROR" in out or "Problem" in out:
        print(out)
        sys.exit("engine run failed")
    blocks = out.split("CASE\n")[1:]
    if len(blocks) != len(expected):
        print(out)
        sys.exit("expected %d cases, got %d" % (len(expected), len(blocks)))
    failures = 0
    for block, (fmt, outputs, rows, min_count, ntx) in zip(blocks, expected):
        got = [line[4:].rstrip("|").split("|") for line in block.splitlines() if line.startswith("ROW|")]
        if not same(got, rows):
            failures += 1
            print("MISMATCH", fmt, outputs, "engine:", sorted(got), "oracle:", sorted(rows, key=str))
    assert expected[-1][3] == 2 and expected[-1][4] == 7   # ceil(7 * 0.25)
    if failures:
        sys.exit("%d of %d cases differ" % (failures, len(expected)))
    total = sum(len(e[2]) for e in expected)
    assert total > 50 and all(len(e[2]) > 0 for e in expected[-1:])
    print("%d cases agree (%d rules)" % (len(expected), total))


if __name__ == "__main__":
    main()
