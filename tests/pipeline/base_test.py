"""The kit base object through properties: message limits and counters,
bounded message texts, severity and message queries, the unknown-property
flag, and "init" reaching the most derived class."""
import dqk

HEAD = "load $BASE\nnew o DQKPipeline\n"

cases = [
    ("sixty warnings keep fifty, an error after them is kept",
     HEAD + "set o warning w\n" * 60 + """
     get o num.messages
     get o num.messages.added
     get o num.messages.at.level warning
     set o error boom
     get o num.messages
     get o message 50
     get o severity 50
     get o error
     get o has.error
     set o clear.messages
     get o num.messages.added
     get o has.error
     """,
     """
     o num.messages = int 50
     o num.messages.added = int 60
     o num.messages.at.level warning = int 50
     o num.messages = int 51
     o message 50 = string "boom"
     o severity 50 = string "error"
     o error = string "boom"
     o has.error = TRUE
     o num.messages.added = int 0
     o has.error = FALSE
     """),
    ("with a maximum of 0 messages an object still keeps its first error, so a wrong node stays stopped",
     """
     load $BASE
     new o DQKPipeline
     set o max.messages 0
     set o warning w
     set o error first
     set o error second
     get o num.messages
     get o error
     new rd DQKProcNullReader
     set rd total.rows 10
     set o add.proc rd
     set o init
     set o execute 0
     get rd ready
     get rd error
     get o last.execution.count
     set o max.messages 50
     """,
     """
     o num.messages = int 1
     o error = string "first"
     rd ready = FALSE
     rd error = string "this node expects 1 outputs, but was given 0 outputs"
     o last.execution.count = int64 0
     """),
    ("a message is cut to the maximum length",
     HEAD + """
     set o max.message.length 5
     set o error abcdef
     get o error
     get o max.message.length
     """,
     """
     o error = string "abcde"
     o max.message.length = int 5
     """),
    ("out-of-range message queries, severity names",
     HEAD + """
     get o severity 0
     get o message -1
     set o information i
     set o verbose v
     get o severity 0
     get o severity 1
     get o num.messages.at.level Error
     """,
     """
     o severity 0 = string "debug"
     o message -1 = string NULL
     o severity 0 = string "information"
     o severity 1 = string "verbose"
     o num.messages.at.level Error = int 0
     """),
    ("an unknown name is flagged once after the whole chain",
     HEAD + """
     new n DQKProcRandomReader
     new b DQKMemoryBuf
     get n no.such.thing
     set b no.such.thing 1
     set n seed 5
     get n seed
     """,
     """
     n no.such.thing = string "unknown.property.error.flag"
     b no.such.thing = "unknown.property.error.flag"
     n seed = int 5
     """),
    ("init runs the node's own init; a new node is not ready",
     HEAD + """
     new p DQKProcPrintf
     get p ready
     get p error
     set p init
     get p error
     set p double.date.epoch 86400000
     get o double.date.epoch
     """,
     """
     p ready = FALSE
     p error = string "uninitialized"
     p error = string "this node expects 1 inputs, but was given 0 inputs"
     o double.date.epoch = int64 86400000
     """),
]

dqk.check(cases)
