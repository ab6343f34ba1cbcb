"""The round-robin scheduler and the node protocol: the random reader to
null writer example (whole runs and single executions), a node that
throws, slot checks, the last short chunk at end of data, refused
releases after end of data, the deadlock guard, the caps on slot and
level numbers given through properties, and the error of a pipeline that
has stalled (a cycle, an input no node writes)."""
import dqk

# A random reader of 2500 rows feeding a null writer through a memory
# buffer of 3000 rows, both nodes with chunks of 1000, reader listed first.
EXAMPLE = """
load $BASE
new pipe DQKPipeline
new rr DQKProcRandomReader
new nw DQKProcNullWriter
new buf DQKMemoryBuf
set buf num.columns 2
set rr total.rows 2500
set rr outbuf buf
set nw inbuf buf
set pipe add.proc rr
set pipe add.proc nw
set pipe add.buf buf
set pipe init
"""

ALTERNATE = EXAMPLE + "".join(
    "set pipe execute 1\nget pipe last.execution.count\nget rr execute.count\nget nw execute.count\n"
    for _ in range(7))

ALTERNATE_WANT = "".join(
    f"pipe last.execution.count = int64 {1 if k < 6 else 0}\n"
    f"rr execute.count = int64 {min((k + 2) // 2, 3)}\n"
    f"nw execute.count = int64 {min((k + 1) // 2, 3)}\n" for k in range(7))

cases = [
    ("one unlimited execute runs six executions",
     EXAMPLE + """
     set pipe execute 0
     get pipe last.execution.count
     get rr done
     get nw done
     get buf eof
     get buf total.num.rows
     get nw rows.done
     set pipe execute 0
     get pipe last.execution.count
     get pipe total.execution.count
     get pipe any.proc.ready
     """,
     """
     pipe last.execution.count = int64 6
     rr done = TRUE
     nw done = TRUE
     buf eof = TRUE
     buf total.num.rows = int64 2500
     nw rows.done = int64 2500
     pipe last.execution.count = int64 0
     pipe total.execution.count = int64 6
     pipe any.proc.ready = FALSE
     """),
    ("execute 1 alternates the two nodes", ALTERNATE, ALTERNATE_WANT),
    ("a node that throws is marked once and skipped",
     """
     load $BASE
     load $TEST
     new pipe DQKPipeline
     new t DQKProcTest
     set t throw TRUE
     set pipe add.proc t
     set pipe add.proc t
     get pipe get.num.procs
     set pipe init
     set pipe execute 0
     get pipe last.execution.count
     get t execute.count
     set pipe execute 0
     get pipe last.execution.count
     messages t
     """,
     """
     pipe get.num.procs = int 1
     pipe last.execution.count = int64 1
     t execute.count = int64 1
     pipe last.execution.count = int64 0
     t message 0 [error] "exception during execution"
     """),
    ("a pipeline without nodes returns at once; lookups by name and number",
     """
     load $BASE
     new pipe DQKPipeline
     new a DQKProcNullWriter
     new b DQKProcNullWriter
     set a name twin
     set b name twin
     set pipe execute 0
     get pipe last.execution.count
     set pipe add.proc a
     set pipe add.proc b
     get pipe get.proc.by.name twin
     get pipe get.proc.by.number 1
     get pipe get.proc.by.number 2
     get pipe get.buf.by.name twin
     """,
     """
     pipe last.execution.count = int64 0
     pipe get.proc.by.name twin = proc a
     pipe get.proc.by.number 1 = proc b
     pipe get.proc.by.number 2 = proc NULL
     pipe get.buf.by.name twin = buf NULL
     """),
    ("slot arrays and the slot-count checks",
     """
     load $BASE
     load $TEST
     new buf DQKMemoryBuf
     new t DQKProcTest
     set t inbuf.list 3 buf
     get t num.inbufs
     get t inbuf.list 3
     get t inbuf.list 2
     new out DQKMemoryBuf
     set t outbuf.list 3 out
     set t check.bufs 4 4
     set t init
     get t error
     set t inbuf.list 3 NULL
     get t num.inbufs
     new u DQKProcTest
     set u inbuf.list 0 buf
     set u inbuf.list 1 buf
     set u check.bufs 1 0
     set u init
     get u error
     new v DQKProcTest
     set v check.bufs 0 20000 1 1
     set v init
     get v error
     set v inbuf.list 1
     get v num.inbufs
     """,
     """
     t num.inbufs = int 4
     t inbuf.list 3 = buf buf
     t inbuf.list 2 = (unchanged)
     t error = string "NULL input buf found"
     t num.inbufs = int 0
     u error = string "this node expects 1 inputs, but was given 2 inputs"
     v error = string "this node expects 1 outputs, but was given 0 outputs"
     v num.inbufs = int 0
     """),
    ("an input at end of data holding 37 rows gives one chunk of 37",
     """
     load $BASE
     new pipe DQKPipeline
     new nr DQKProcNullReader
     new id DQKProcIdentity
     new nw DQKProcNullWriter
     new a DQKMemoryBuf
     new b DQKMemoryBuf
     set a num.columns 1
     set b num.columns 1
     set nr total.rows 37
     set nr outbuf a
     set id inbuf a
     set id outbuf b
     set nw inbuf b
     set pipe add.proc nr
     set pipe add.buf a
     set pipe add.buf b
     set pipe init
     set pipe execute 1
     get a eof
     set pipe add.proc id
     set pipe init
     set pipe execute 1
     set pipe execute 1
     get id done
     get id rows.done
     get b eof
     get b input.rows.released
     """,
     """
     a eof = TRUE
     DQKProcIdentity chunk pos=0, rows=37, cols=1
     0: 0
     1: 1
     id done = TRUE
     id rows.done = int64 37
     b eof = TRUE
     b input.rows.released = int64 37
     """),
    ("a release after end of data is refused and changes nothing",
     """
     load $BASE
     new nr DQKProcNullReader
     new buf DQKMemoryBuf
     set buf num.columns 1
     set nr outbuf buf
     set buf init
     set nr init
     set nr execute
     get nr done
     get buf eof
     set nr init
     set nr execute
     get nr error
     get buf input.rows.released
     get nr ready
     """,
     """
     nr done = TRUE
     buf eof = TRUE
     nr error = string "DQKBufWriter::releaseRows can't release rows after EOF is set: 0"
     buf input.rows.released = int64 0
     nr ready = FALSE
     """),
    ("deadlock guard: writer chunk 1000, reader chunks 1000 and 2500",
     """
     load $BASE
     new buf DQKMemoryBuf
     new w DQKProcNullReader
     new r1 DQKProcNullWriter
     new r2 DQKProcNullWriter
     set r2 num.rows 2500
     set w outbuf buf
     set r1 inbuf buf
     set r2 inbuf buf
     get buf min.rows.to.avoid.deadlock
     get buf is.deadlock.possible
     set buf num.rows 3500
     get buf is.deadlock.possible
     get buf num.readers
     get buf reader.proc 1
     get buf writer.proc 0
     get buf writer.proc 1
     """,
     """
     buf min.rows.to.avoid.deadlock = int 3500
     buf is.deadlock.possible = TRUE
     buf is.deadlock.possible = FALSE
     buf num.readers = int 2
     buf reader.proc 1 = proc r2
     buf writer.proc 0 = proc w
     buf writer.proc 1 = proc NULL
     """),
    ("huge slot and level numbers are refused, changing nothing",
     """
     load $BASE
     new buf DQKMemoryBuf
     new n DQKProcNullWriter
     set n init
     set n inbuf.list 1073741824 buf
     get n num.inbufs
     get n error
     set n outbuf.list 20001 buf
     get n num.outbufs
     set n inbuf.list 20000 buf
     get n num.inbufs
     set buf num.columns 1
     set buf column.type 0 factor
     set buf column.level.name 0 70000 x
     get buf column.num.levels 0
     get buf error
     set buf column.level.name 0 5 x
     get buf column.num.levels 0
     get buf column.level.name 0 5
     get buf column.level.name 0 2
     """,
     """
     n num.inbufs = int 0
     n error = string "DQKProc::setInputBuf slot number above 20000: 1073741824"
     n num.outbufs = int 0
     n num.inbufs = int 20001
     buf column.num.levels 0 = int 0
     buf error = string "DQKBuf::setLevelName level number above 65534: 70000"
     buf column.num.levels 0 = int 6
     buf column.level.name 0 5 = string "x"
     buf column.level.name 0 2 = string NULL
     """),
    ("a cycle stalls: the pipeline says so once a run, the nodes answer as before",
     """
     load $BASE
     new pipe DQKPipeline
     new i1 DQKProcIdentity
     new i2 DQKProcIdentity
     new a DQKMemoryBuf
     new b DQKMemoryBuf
     set a num.columns 1
     set b num.columns 1
     set i2 name back
     set i1 inbuf a
     set i1 outbuf b
     set i2 inbuf b
     set i2 outbuf a
     set pipe add.proc i2
     set pipe add.proc i1
     set pipe add.buf a
     set pipe add.buf b
     set pipe init
     set pipe execute 0
     get pipe any.proc.ready
     get i1 done
     get i2 done
     get pipe error
     set pipe execute 0
     get pipe last.execution.count
     get pipe num.messages
     set pipe init
     get pipe num.messages
     set pipe execute 1
     get pipe last.execution.count
     get pipe num.messages
     set pipe execute 1
     get pipe last.execution.count
     set pipe execute 1
     get pipe last.execution.count
     messages pipe
     get i1 error
     """,
     """
     pipe any.proc.ready = FALSE
     i1 done = FALSE
     i2 done = FALSE
     pipe error = string "the pipeline has stalled: no node can run, and node \\x22back\\x22 is not done (its nodes wait for one another, or for an input that no node writes)"
     pipe last.execution.count = int64 0
     pipe num.messages = int 1
     pipe num.messages = int 0
     pipe last.execution.count = int64 1
     pipe num.messages = int 0
     pipe last.execution.count = int64 1
     pipe last.execution.count = int64 0
     pipe message 0 [error] "the pipeline has stalled: no node can run, and node \\x22back\\x22 is not done (its nodes wait for one another, or for an input that no node writes)"
     i1 error = string NULL
     """),
    ("an input that no node writes stalls; a finished run or a node's error gives no stall",
     EXAMPLE + """
     set pipe execute 0
     get pipe num.messages
     new nw2 DQKProcNullWriter
     new lone DQKMemoryBuf
     set lone num.columns 1
     set nw2 inbuf lone
     set pipe add.proc nw2
     set pipe add.buf lone
     set pipe init
     set pipe execute 0
     messages pipe
     load $TEST
     new p2 DQKPipeline
     new t DQKProcTest
     set t throw TRUE
     new nw3 DQKProcNullWriter
     new lone2 DQKMemoryBuf
     set lone2 num.columns 1
     set nw3 inbuf lone2
     set p2 add.proc t
     set p2 add.proc nw3
     set p2 add.buf lone2
     set p2 init
     set p2 execute 0
     get p2 num.messages
     """,
     """
     pipe num.messages = int 0
     pipe message 0 [error] "the pipeline has stalled: no node can run, and node number 3 is not done (its nodes wait for one another, or for an input that no node writes)"
     p2 num.messages = int 0
     """),
    ("a node whose output chunk is 0 rows stops with an error instead of running for ever",
     """
     load $BASE
     new a DQKMemoryBuf
     set a num.columns 1
     new b DQKMemoryBuf
     set b num.columns 1
     new rd DQKProcNullReader
     set rd total.rows 100
     set rd outbuf a
     new id DQKProcIdentity
     set id inbuf a
     set id outbuf b
     set id output.num.rows 0
     new nw DQKProcNullWriter
     set nw inbuf b
     new p DQKPipeline
     set p add.proc rd
     set p add.proc id
     set p add.proc nw
     set p add.buf a
     set p add.buf b
     set p init
     set p execute 0
     get id done
     get id error
     get rd done
     get p num.messages
     set id output.num.rows -1
     set p init
     set p execute 0
     get nw rows.done
     """,
     """
     id done = FALSE
     id error = string "can't run a proc with fewer than 1 output row in a chunk: 0"
     rd done = TRUE
     p num.messages = int 0
     DQKProcIdentity chunk pos=0, rows=100, cols=1
     0: 0
     1: 1
     nw rows.done = int64 100
     """),
    ("a buffer destroyed after init stops its nodes instead of leaving them to run for ever",
     """
     load $BASE
     new buf DQKMemoryBuf
     set buf num.columns 1
     new rd DQKProcNullReader
     set rd total.rows 10
     set rd outbuf buf
     new pr DQKProcPrintf
     set pr inbuf buf
     new p DQKPipeline
     set p add.proc rd
     set p add.proc pr
     set p add.buf buf
     set p init
     delete buf
     set p execute 0
     get p last.execution.count
     get rd error
     get pr error
     get pr num.inbufs
     get p num.messages
     set p init
     get pr error
     """,
     """
     p last.execution.count = int64 0
     rd error = string "the buffer of the node's output 0 was destroyed: connect another and init the node"
     pr error = string "the buffer of the node's input 0 was destroyed: connect another and init the node"
     pr num.inbufs = int 0
     p num.messages = int 0
     pr error = string "this node expects 1 inputs, but was given 0 inputs"
     """),
]

dqk.check(cases)
