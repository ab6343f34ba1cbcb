"""The chunk buffer through its properties: defaults and column settings,
row widths, the 2 GB limit, a ring of fewer than one row, the writer
checks at init, automatic factor levels with their limit, overflow level
and overflow error."""
import dqk

HEAD = """
load $BASE
new buf DQKMemoryBuf
new w DQKProcNullReader
"""

LEVELS = HEAD + """
set buf num.columns 1
set buf column.name 0 f
set buf column.type 0 factor
set buf error.on.level.overflow TRUE
""" + "".join(f"get buf map.level.to.int 0 t{i}\n" for i in range(600)) + """\
get buf overflow.count 0
get buf any.overflow.counts
get buf column.num.levels 0
messages buf
set buf init.overflow.counts
get buf overflow.count 0
"""

LEVELS_WANT = ("".join(f"buf map.level.to.int 0 t{i} = int {i if i < 500 else -1}\n" for i in range(600)) + """\
buf overflow.count 0 = int64 100
buf any.overflow.counts = TRUE
buf column.num.levels 0 = int 500
buf message 0 [error] "factor level overflow in column f"
buf overflow.count 0 = int64 0
""")

cases = [
    ("a new buffer and a new column",
     HEAD + """
     get buf num.rows
     get buf num.columns
     get buf default.max.auto.levels
     set buf num.columns 1
     get buf column.type 0
     get buf column.string.bytes 0
     get buf column.max.auto.levels 0
     get buf column.type 1
     get buf column.name -1
     get buf is.memory.buf
     get buf is.backing.file.buf
     get buf total.num.rows
     """,
     """
     buf num.rows = int 3000
     buf num.columns = int 0
     buf default.max.auto.levels = int 500
     buf column.type 0 = string "double"
     buf column.string.bytes 0 = int 16
     buf column.max.auto.levels 0 = int -1
     buf column.type 1 = string "double"
     buf column.name -1 = string NULL
     buf is.memory.buf = TRUE
     buf is.backing.file.buf = FALSE
     buf total.num.rows = int64 -1
     """),
    ("widths: double, factor, 10-byte string, timeDate and blob make 44 bytes",
     HEAD + """
     set buf num.columns 5
     set buf column.type 1 factor
     set buf column.type 2 string
     set buf column.string.bytes 2 10
     set buf column.type 3 timeDate
     set buf column.type 4 blob
     get buf calc.bytes.per.row
     set buf column.type 1 Factor
     get buf column.type 1
     set buf column.string.bytes 2 3
     get buf column.string.bytes 2
     set buf column.string.bytes 2 -5
     get buf column.string.bytes 2
     """,
     """
     buf calc.bytes.per.row = int 44
     buf column.type 1 = string "factor"
     buf column.string.bytes 2 = int 4
     buf column.string.bytes 2 = int 4
     """),
    ("a block of 2^31 bytes is refused with the sizes filled in",
     HEAD + """
     set buf num.columns 1
     set w outbuf buf
     set buf num.rows 268435456
     set buf init
     get buf error
     set buf num.rows 100
     set buf init
     get buf has.error
     """,
     """
     buf error = string "can't allocate buf larger than 2GB (1 columns, 268435456 rows)"
     buf has.error = FALSE
     """),
    ("a ring of fewer than one row is refused at init",
     HEAD + """
     set buf num.columns 1
     set w outbuf buf
     set buf num.rows 0
     set buf init
     get buf error
     get buf writer.is.ready 0
     set w init
     set w execute
     get w error
     """,
     """
     buf error = string "can't make buf with fewer than 1 row: 0"
     buf writer.is.ready 0 = FALSE
     w error = string "DQKBufWriter::setRequestRows asked for more rows than DQKBuf::getNumRows(): 1000"
     """),
    ("no writer, more than one writer",
     HEAD + """
     set buf init
     get buf error
     new w2 DQKProcNullReader
     set w outbuf buf
     set w2 outbuf buf
     set buf init
     get buf error
     get buf num.writers
     """,
     """
     buf error = string "no writer"
     buf error = string "more than one writer"
     buf num.writers = int 2
     """),
    ("600 distinct texts: 500 levels, 100 overflows, one error", LEVELS, LEVELS_WANT),
    ("three automatic levels with the overflow level other",
     HEAD + """
     set buf num.columns 1
     set buf column.type 0 factor
     set buf column.max.auto.levels 0 3
     set buf column.overflow.level 0 other
     get buf map.level.to.int 0 a
     get buf map.level.to.int 0 b
     get buf map.level.to.int 0 c
     get buf map.level.to.int 0 d
     get buf column.level.name 0 2
     get buf column.num.levels 0
     get buf map.level.to.int 0 ""
     get buf map.level.to.int 0 "\\xEF\\xBF\\xBF"
     get buf column.num.levels 0
     get buf map.int.to.level 0 1
     get buf map.double.to.level 0 0.7
     get buf map.level.to.double 0 b
     get buf has.error
     """,
     """
     buf map.level.to.int 0 a = int 0
     buf map.level.to.int 0 b = int 1
     buf map.level.to.int 0 c = int 2
     buf map.level.to.int 0 d = int 2
     buf column.level.name 0 2 = string "other"
     buf column.num.levels 0 = int 3
     buf map.level.to.int 0 "" = int -1
     buf map.level.to.int 0 "\\xEF\\xBF\\xBF" = int -1
     buf column.num.levels 0 = int 3
     buf map.int.to.level 0 1 = string "b"
     buf map.double.to.level 0 0.7 = string "a"
     buf map.level.to.double 0 b = double 1
     buf has.error = FALSE
     """),
]

dqk.check(cases)
