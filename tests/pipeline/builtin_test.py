"""The small built-in nodes: the random reader's stream against a model of
its generator written here, level and text names, seeds; the null
reader's numbered cells; the printing of the printf and identity nodes."""
import dqk


class SuperDuper:
    """The random reader's generator: a congruential word and a
    shift-register word, modulo 2**32."""

    def __init__(self, seed):
        seed = seed if seed > 0 else 1
        self.c = (pow(69069, seed << 20, 2**32) * 1803752341) % 2**32
        self.s = 0xDC5E45A0

    def uniform(self):
        while True:
            self.c = (self.c * 69069) % 2**32
            w = self.s
            w ^= w >> 15
            w ^= (w << 17) % 2**32
            self.s = w
            r = (w ^ self.c) >> 1
            if r:
                return r * 2.0**-31


def stream(seed, n):
    g = SuperDuper(seed)
    return [g.uniform() for _ in range(n)]


def source(seed, kinds, rows=1000):
    """A random reader of seed `seed` writing one chunk of `rows` rows into
    a buffer with columns of the given kinds; the null writer's reader then
    holds the chunk, which the script prints."""
    lines = ["load $BASE", "new pipe DQKPipeline", "new rr DQKProcRandomReader",
             "new nw DQKProcNullWriter", "new buf DQKMemoryBuf",
             f"set buf num.columns {len(kinds)}"]
    lines += [f"set buf column.type {i} {k}" for i, k in enumerate(kinds)]
    lines += [f"set rr seed {seed}", f"set rr total.rows {rows}", "set rr outbuf buf", "set nw inbuf buf",
              "set pipe add.proc rr", "set pipe add.proc nw", "set pipe add.buf buf", "set pipe init",
              "set pipe execute 1"]
    return "\n".join(lines) + "\n"


def cells(script, rows, cols, kind):
    out = dqk.run(script + f"cells nw 0 0 {rows} {cols} {kind}\n")
    return [line.split(" ") for line in out.splitlines()]


failures = []


def expect(name, ok):
    print(("ok   " if ok else "FAIL ") + name)
    if not ok:
        failures.append(name)


# The stream bit for bit, row by row over three double columns.
got = [float(x) for row in cells(source(1, ["double"] * 3), 1000, 3, "double") for x in row]
model = stream(1, 3000)
expect("seed 1 begins 0.1628076015, 0.4247646960, 0.3165628705",
       [round(x, 10) for x in model[:3]] == [0.1628076015, 0.4247646960, 0.3165628705])
expect("the reader's stream equals the model bit for bit", got == model)

levels = [row[0] for row in cells(source(1, ["factor"]), 1000, 1, "string")]
expect("factor cells begin lev1, lev3, lev2", levels[:3] == ['"lev1"', '"lev3"', '"lev2"'])
names = ["lev1", "lev2", "lev3", "lev4", "lev5"]
expect("factor names follow the model", levels == ['"%s"' % names[int(u / 0.2)] for u in model[:1000]])
texts = [row[0] for row in cells(source(7, ["string"]), 1000, 1, "string")]
words = ["string-one", "string-two", "string-three", "string-four", "string-five"]
expect("text cells follow the model for seed 7",
       texts == ['"%s"' % words[int(u / 0.2)] for u in stream(7, 1000)])
expect("every text occurs about a fifth of the time",
       all(150 <= texts.count('"%s"' % w) <= 250 for w in words))
for seed in (0, -5):
    expect(f"seed {seed} behaves as seed 1",
           cells(source(seed, ["double"]), 5, 1, "double") == cells(source(1, ["double"]), 5, 1, "double"))

cases = [
    ("the null reader numbers its cells; chunks of 1000, 1000 and 500",
     """
     load $BASE
     new pipe DQKPipeline
     new nr DQKProcNullReader
     new nw DQKProcNullWriter
     new buf DQKMemoryBuf
     set buf num.columns 3
     set nr total.rows 2500
     set nr outbuf buf
     set nw inbuf buf
     set pipe add.proc nr
     set pipe add.proc nw
     set pipe add.buf buf
     set pipe init
     set pipe execute 3
     get buf input.rows.released
     get buf reader.chunk.position 0
     cells nw 0 234 1 3 double
     set pipe execute 0
     get nr done
     get buf eof
     get buf total.num.rows
     """,
     """
     buf input.rows.released = int64 2000
     buf reader.chunk.position 0 = int64 1000
     1234 1235 1236
     nr done = TRUE
     buf eof = TRUE
     buf total.num.rows = int64 2500
     """),
    ("a reader of 0 rows ends at its first execution",
     """
     load $BASE
     new pipe DQKPipeline
     new rr DQKProcRandomReader
     new buf DQKMemoryBuf
     set rr outbuf buf
     set pipe add.proc rr
     set pipe add.buf buf
     set pipe init
     set pipe execute 0
     get pipe last.execution.count
     get rr done
     get buf eof
     """,
     """
     pipe last.execution.count = int64 1
     rr done = TRUE
     buf eof = TRUE
     """),
]

cases += [
    ("the identity node copies doubles, factors by level name (up to the level limit), texts through doubles",
     """
     load $BASE
     new pipe DQKPipeline
     new nr DQKProcNullReader
     new id DQKProcIdentity
     new nw DQKProcNullWriter
     new a DQKMemoryBuf
     new b DQKMemoryBuf
     set a num.columns 3
     set a column.type 1 factor
     set a column.type 2 string
     set b num.columns 3
     set b column.type 1 factor
     set b column.type 2 string
     set b column.level.name 1 0 zero
     set nr total.rows 1000
     set nr outbuf a
     set id inbuf a
     set id outbuf b
     set nw inbuf b
     set pipe add.proc nr
     set pipe add.proc id
     set pipe add.proc nw
     set pipe add.buf a
     set pipe add.buf b
     set pipe init
     set pipe execute 2
     cells nw 0 0 3 3 string
     cells nw 0 1 1 2 level
     cells nw 0 998 1 2 level
     get b column.num.levels 1
     """,
     """
     DQKProcIdentity chunk pos=0, rows=1000, cols=3
     0: 0, 0 (1), 2
     1: 1, 1 (2), 3
     "0" "1" "2"
     "1" "2" "3"
     "2" "3" "4"
     1 2
     998 -1
     b column.num.levels 1 = int 500
     """),
]

# Columns: three doubles (the row number plus the column number), a
# timeDate written with epoch 0 and read back with an epoch of half a day
# (so 3 days read as 2.5), and a blob (read as a double: NA).
PRINT = """
load $BASE
new pipe DQKPipeline
new nr DQKProcNullReader
new pr {node}
new buf DQKMemoryBuf
set buf num.columns 5
set buf column.type 3 timeDate
set buf column.type 4 blob
set nr total.rows 1000
set nr outbuf buf
set pr inbuf buf
set pipe add.proc nr
set pipe add.proc pr
set pipe add.buf buf
set pipe init
set pipe execute 1
set nr double.date.epoch 43200000
set pipe execute 1
get pr rows.done
"""

cases += [
    ("an identity node without input ends at once, its outputs at end of data with no rows",
     """
     load $BASE
     new pipe DQKPipeline
     new alone DQKProcIdentity
     set pipe add.proc alone
     new id DQKProcIdentity
     new out DQKMemoryBuf
     set out num.columns 1
     set id outbuf out
     new nw DQKProcNullWriter
     set nw inbuf out
     set pipe add.proc id
     set pipe add.proc nw
     set pipe add.buf out
     set pipe init
     set pipe execute 0
     get alone done
     get id done
     get out eof
     get out total.num.rows
     get nw done
     get nw rows.done
     get pipe num.messages
     """,
     """
     alone done = TRUE
     id done = TRUE
     out eof = TRUE
     out total.num.rows = int64 0
     nw done = TRUE
     nw rows.done = int64 0
     pipe num.messages = int 0
     """),
    ("the printf node prints the header and two rows",
     PRINT.format(node="DQKProcPrintf"),
     """
     DQKProcPrintf chunk pos=0, rows=1000, cols=5
     0: 0, 1, 2, 2.500000, NA
     1: 1, 2, 3, 3.500000, NA
     pr rows.done = int64 1000
     """),
    ("the identity node prints NA as nan",
     PRINT.format(node="DQKProcIdentity"),
     """
     DQKProcIdentity chunk pos=0, rows=1000, cols=5
     0: 0, 1, 2, 2.500000, nan
     1: 1, 2, 3, 3.500000, nan
     pr rows.done = int64 1000
     """),
    ("the printf node shows level numbers with names, and texts (read as 0)",
     source(1, ["factor", "string"], rows=3).replace("new nw DQKProcNullWriter", "new nw DQKProcPrintf")
     + "set pipe execute 1\n",
     "DQKProcPrintf chunk pos=0, rows=3, cols=2\n" + "".join(
         "%d: %d (%s), 0 (%s)\n" % (r, seen.index(names[int(model[2 * r] / 0.2)]),
                                     names[int(model[2 * r] / 0.2)], words[int(model[2 * r + 1] / 0.2)])
         for seen in [list(dict.fromkeys(names[int(u / 0.2)] for u in model[0:6:2]))] for r in range(2))),
]

try:
    dqk.check(cases)
except SystemExit as e:
    raise SystemExit(1 if failures or e.code else 0)
