"""Double columns through the null reader, the identity node and the null
writer: the cells the null reader numbers (row + column), moved by the
identity node between buffers whose layouts differ (runs of double
columns broken by a text column, rings that wrap inside a chunk, chunks
of fewer than eleven rows), checked cell by cell against the formula and,
over every row, by the count node's summaries."""
import dqk

failures = []


def expect(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "  " + str(detail)))
    if not ok:
        failures.append(name)


def answers(out):
    got = {}
    for line in out.splitlines():
        key, _, val = line.partition(" = ")
        if val:
            got[key] = val.split(" ", 1)[1] if " " in val else val
    return got


def chain(total, chunk, ring, out_types, sink, after):
    """null reader (4 double columns) -> identity -> `sink`, the identity's
    output columns of the given types, rings of `ring` rows, chunks of
    `chunk`; `after` runs once the pipeline is done."""
    lines = ["load $BASE", "new pipe DQKPipeline", "new nr DQKProcNullReader", "new id DQKProcIdentity",
             f"new sk {sink}", "new a DQKMemoryBuf", "new b DQKMemoryBuf", "set a num.columns 4",
             f"set a num.rows {ring}", f"set b num.columns {len(out_types)}", f"set b num.rows {ring}"]
    lines += [f"set b column.type {i} {t}" for i, t in enumerate(out_types) if t != "double"]
    lines += [f"set nr total.rows {total}", "set nr outbuf a", "set id inbuf a", "set id outbuf b", "set sk inbuf b",
              "set id num.to.print 0"]
    lines += [f"set {p} num.rows {chunk}" for p in ("nr", "id", "sk")]
    lines += ["set pipe add.proc nr", "set pipe add.proc id", "set pipe add.proc sk", "set pipe add.buf a",
              "set pipe add.buf b", "set pipe init", after]
    return "\n".join(lines) + "\n"


# Every row through, summarised by the count node: the minimum, maximum
# and mean of column c over rows 0..N-1 are c, N-1+c and (N-1)/2+c.
for total, chunk, ring, types in [
        (2500, 1000, 1500, ["double"] * 4),                       # whole rows in one piece; the ring wraps
        (2500, 1000, 1500, ["double", "double", "string", "double"]),   # runs broken by a text column
        (1003, 7, 20, ["double"] * 4),                            # chunks too small for block copies
        (777, 100, 250, ["double", "double", "double"]),          # fewer output columns
]:
    cols = len(types)
    out = dqk.run(chain(total, chunk, ring, types, "DQKProcCount", "\n".join(
        ["set pipe execute 0", "get sk rows.done"] +
        [f"get sk {p} {c}" for c in range(cols) if types[c] == "double" for p in ("col.min", "col.max", "col.mean")])))
    got = answers(out)
    want = {"sk rows.done": str(total)}
    for c in range(cols):
        if types[c] == "double":
            want[f"sk col.min {c}"] = repr(float(c))
            want[f"sk col.max {c}"] = repr(float(total - 1 + c))
            want[f"sk col.mean {c}"] = repr((total - 1) / 2 + c)
    bad = {k: (got.get(k), v) for k, v in want.items() if got.get(k) is None or float(got[k]) != float(v)}
    expect(f"{total} rows in chunks of {chunk}, rings of {ring}, out {'/'.join(types)}: every row summarised",
           not bad, bad)

# Cells of the first chunk at the null writer (the identity node prints the
# header of each chunk, nothing more).
out = dqk.run(chain(2500, 1000, 1500, ["double", "double", "string", "double"], "DQKProcNullWriter",
                    "set pipe execute 2\ncells sk 0 0 3 2 double\ncells sk 0 997 3 4 double"))
rows = [line.split(" ") for line in out.splitlines() if not line.startswith("DQKProcIdentity chunk")]
expect("the null writer's first rows are row + column", rows[0:3] == [["0", "1"], ["1", "2"], ["2", "3"]], rows[0:3])
expect("the null writer's rows at the end of the first chunk",
       [[r[0], r[1], r[3]] for r in rows[3:6]] == [[str(r), str(r + 1), str(r + 3)] for r in (997, 998, 999)], rows[3:6])

raise SystemExit(1 if failures else 0)
