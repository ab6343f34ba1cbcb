"""The file node's configuration: properties and their exact words, the
sampling generator against a Python model of it, the errors of init as a
table, and the delimiter rule on files made here."""
import fileio as t
from fileio import expect, q


def getter(out, obj, prop):
    for line in out.splitlines():
        if line.startswith(f"{obj} {prop} ") and " = " in line:
            return line.split(" = ", 1)[1]
    return None


# --- Properties: the words that set and answer them --------------------------
cases = [  # (property, value set, answer)
    ("db.write.option", "append", 'string "append"'),
    ("db.write.option", "overwrite", 'string "overwrite"'),
    ("db.write.option", "Overwrite", 'string "create"'),
    ("db.write.option", "replace", 'string "create"'),
    ("external.encoding", "UTF-8", 'string "UTF-8"'),
    ("external.encoding", "UTF8", 'string "UTF-8"'),
    ("external.encoding", "utf-8", 'string "ASCII"'),
    ("db.password", "s3cret", 'string ""'),
    ("start.column", "7", "int64 7"),
    ("sample.fraction", "0.25", "double 0.25"),
    ("file.type", "SAS", 'string "SAS"'),
]
for prop, value, answer in cases:
    out = t.run(["new f DQKProcFile", f"set f {prop} {q(value)}", f"get f {prop}"])
    expect(f"property {prop} {value!r}", getter(out, "f", prop) == answer, out)

# Defaults, and an unknown name passed on to the kit.
out = t.run(["new f DQKProcFile"] + [f"get f {p}" for p in
            ("read", "seed", "max.rows", "txt.max.cols", "txt.max.line.width", "txt.look.max.lines",
             "decimal.separator", "grouping.separator", "time.date.century.cutoff", "access.version",
             "write.quote", "read.trim.string", "read.string.na", "read.select.all", "jet.version",
             "input.column.count", "num.cases", "no.such.property")])
want = {"read": "TRUE", "seed": "int 100", "max.rows": "int64 -1", "txt.max.cols": "int 1024",
        "txt.max.line.width": "int 25600", "txt.look.max.lines": "int 32", "decimal.separator": "int 46",
        "grouping.separator": "int 44", "time.date.century.cutoff": "int 1930", "access.version": "int 1997",
        "write.quote": "TRUE", "read.trim.string": "TRUE", "read.string.na": "TRUE", "read.select.all": "FALSE",
        "jet.version": 'string ""', "input.column.count": "int -1", "num.cases": "int64 -1",
        "no.such.property": 'string "unknown.property.error.flag"'}
for k, v in want.items():
    expect(f"default {k}", getter(out, "f", k) == v, getter(out, "f", k))

# Fixed-column definitions: a type word other than the exact four is a
# string, and a position before any definition changes nothing.
out = t.run(["new f DQKProcFile", "set f fixed.column.position 1 2 3", 'set f add.fixed.column.info "a" "Double"'])
expect("fixed-column edge cases run", "exception" not in out, out)


# --- The sampling generator against a model in Python -------------------------
def model(seed, n):
    if seed == 0:
        seed = 171717
    e = (seed << 20) & (2 ** 64 - 1)
    c = 1803752341 * pow(69069, e, 2 ** 32) % 2 ** 32
    s = 0xDC5E45A0
    draws = []
    while len(draws) < n:
        c = 69069 * c % 2 ** 32
        u = s ^ (s >> 15)
        s = (u ^ (u << 17)) % 2 ** 32
        r = (s ^ c) >> 1
        if r:
            draws.append(r * 2.0 ** -31)
    return draws


for seed in (100, 0, 12345):
    csv = t.path("gen.csv")
    open(csv, "w").write("x\n1\n")
    lines = ["new f DQKProcFile", f"set f seed {seed}"]
    if seed != 100:    # the constructor seeds with 100; init re-seeds with the node's seed
        lines += t.buffer_lines("buf", [(None, "double")]) + \
                 ["set f outbuf buf", "new d DQKProcDump", "set d inbuf buf", 'set f file.type "ascii"',
                  f"set f file.name {q(csv)}", "set f init"]
    lines += ["get f seed"] + ["get f next.random"] * 5
    out = t.run(lines)
    got = [float(l.split("double ")[1]) for l in out.splitlines() if l.startswith("f next.random")]
    expect(f"generator seed {seed}", got == model(seed, 5), (got, model(seed, 5)))
    if seed == 0:
        expect("seed 0 reads 171717 after init", getter(out, "f", "seed") == "int 171717", out)


# --- Errors of init ------------------------------------------------------------
csv = t.path("people.csv")
open(csv, "w").write("Age,name\n31,Ann\n7,Cy\n")
fix = t.path("fixed.fix")
open(fix, "w").write("001abc2.5\n002def3.5\n")
fixed_defs = ['set f add.fixed.column.info "id" "double"', "set f fixed.column.position 0 3 0",
              'set f add.fixed.column.info "code" "string"', "set f fixed.column.position 3 3 0",
              'set f add.fixed.column.info "v" "double"', "set f fixed.column.position 6 3 0"]
D = [(None, "double")]
cases = [  # (name, settings, output columns, extra lines before init, expected first error)
    ("unknown type", {"file.type": "nosuch", "file.name": csv}, D, [], "bad file type: nosuch"),
    ("no type", {"file.name": csv}, D, [], "bad file type: "),
    ("type by any case", {"file.type": "SAS", "file.name": t.path("none.sas7bdat")}, D, [],
     "can't open file: " + t.path("none.sas7bdat")),
    ("empty file name", {"file.type": "ascii", "file.name": ""}, D, [], "empty filename"),
    ("fascii too few", {"file.type": "fascii", "file.name": fix}, D * 4, fixed_defs,
     "too few FASCII input columns: 3"),
    ("name differs in case", {"file.type": "ascii", "file.name": csv}, [("age", "double")], [],
     "column name not found: age"),
    ("no server", {"file.type": "NativeOracle", "db.database": "x"}, D, [], "no server name specified"),
    ("no connection", {"file.type": "odbc", "db.table": "t"}, D, [], "no database connection specified"),
    ("no table or sql", {"file.type": "odbc", "db.database": "x"}, D, [], "no table or sql string specified"),
]
for name, settings, cols, extra, err in cases:
    lines = ["new f DQKProcFile", "new d DQKProcDump"] + t.buffer_lines("buf", cols) + t.props("f", settings)
    lines += extra + ["set f outbuf buf", "set d inbuf buf", "set f init", "get f error", "messages f"]
    out = t.run(lines)
    msgs = t.messages(out)
    expect(f"init: {name}", msgs[:1] == [q(err)], msgs)

# Writing: a type that cannot be written, and a database table left out.
for name, settings, err in [("write sas_cport", {"file.type": "sas_cport", "file.name": t.path("o.cpt")},
                             "can't write to file type: sas_cport"),
                            ("write without table", {"file.type": "odbc", "db.database": "x"}, "no table specified")]:
    lines = ["new f DQKProcFile", "new src DQKProcDump", "set f read FALSE"] + t.buffer_lines("buf", D)
    lines += t.props("f", settings) + ["set f inbuf buf", "new nr DQKProcNullReader", "set nr outbuf buf",
                                       "set f init", "messages f"]
    msgs = t.messages(t.run(lines))
    expect(f"init: {name}", msgs[:1] == [q(err)], msgs)

# A bad filter names the library's complaint.
lines = ["new f DQKProcFile", "new d DQKProcDump"] + t.buffer_lines("buf", D)
lines += t.props("f", {"file.type": "ascii", "file.name": csv, "filter": "Age >"})
lines += ["set f outbuf buf", "set d inbuf buf", "set f init", "messages f"]
msgs = t.messages(t.run(lines))
expect("init: bad filter", len(msgs) == 1 and msgs[0].startswith('"bad filter: '), msgs)


# --- The delimiter rule ----------------------------------------------------------
cases = [  # (delimiter, separate.delimiters, file text, expected rows)
    ("  ", 0, "a b c\n1   2  3\n4 5 6\n", [["1", "2", "3"], ["4", "5", "6"]]),
    (" ", 1, "a b c\n1 2 3\n4  6\n", [["1", "2", "3"], ["4", "NA", "6"]]),
    ("\\t", 0, "a\tb\tc\n1\t2\t3\n4\t5\t6\n", [["1", "2", "3"], ["4", "5", "6"]]),
    ("\\\t", 0, "a\tb\tc\n1\t2\t3\n4\t5\t6\n", [["1", "2", "3"], ["4", "5", "6"]]),
    ("|", 0, "a|b|c\n1|2|3\n4|5|6\n", [["1", "2", "3"], ["4", "5", "6"]]),
    (" ;", 0, "a;b;c\n1;2;3\n4;5;6\n", [["1", "2", "3"], ["4", "5", "6"]]),
]
for delim, sep, text, rows in cases:
    p = t.path("delim.txt")
    open(p, "w").write(text)
    out = t.run(t.read_script({"file.type": "ascii", "file.name": p, "delimiter": delim,
                               "separate.delimiters": sep}, [(None, "double")] * 3))
    expect(f"delimiter {delim!r}", t.dump_rows(out) == rows, out)

t.finish()
