"""A buffer's layout and the errors that stop its nodes: columns, types,
text widths or rows changed between chunks take effect at the next init
(the nodes are told, nothing is written outside the block); a buffer never
initialised stops its nodes with the reason; a row file on a full device
or one whose text cells do not end stops the run, and the pipeline names
the buffer and its error."""
import atexit
import os
import shutil
import tempfile

import dqk

scratch = tempfile.mkdtemp(prefix="dqk_layout_")
atexit.register(shutil.rmtree, scratch, True)

RUN = """
load $BASE
new buf DQKMemoryBuf
set buf num.rows 10
set buf num.columns 1
set buf column.type 0 string
set buf column.string.bytes 0 4
new rd DQKProcNullReader
set rd total.rows 100
set rd num.rows 5
set rd outbuf buf
new wr DQKProcNullWriter
set wr num.rows 5
set wr inbuf buf
new p DQKPipeline
set p add.proc rd
set p add.proc wr
set p add.buf buf
set p init
set p execute 2
{change}
set p execute 0
get rd done
get rd error
get wr error
get p num.messages
set p init
set p execute 0
get rd done
get wr done
get wr rows.done
"""

CHANGED = ('rd error = string "the columns or rows of the node\'s output buffer changed after its init: '
           'they take effect at its next \\x22init\\x22"\n'
           'wr error = string "the columns or rows of the node\'s input buffer changed after its init: '
           'they take effect at its next \\x22init\\x22"\n')
AFTER = """p num.messages = int 0
rd done = TRUE
wr done = TRUE
wr rows.done = int64 100
"""

cases = []
for change in ["set buf num.rows 1000", "set buf column.type 0 double", "set buf num.columns 3",
               "set buf column.string.bytes 0 40"]:
    cases.append((f"changed between chunks ({change}): the nodes stop, the next init lays it out",
                  RUN.format(change=change), "rd done = FALSE\n" + CHANGED + AFTER))
for same in ["set buf num.rows 10", "set buf column.type 0 string", "set buf column.string.bytes 0 3"]:
    cases.append((f"set to what it is ({same}): the run goes on",
                  RUN.format(change=same),
                  "rd done = TRUE\nrd error = string NULL\nwr error = string NULL\n" + AFTER))

cases.append(("a buffer not added to the pipeline stops its nodes with the reason", """
load $BASE
new buf DQKMemoryBuf
set buf num.columns 2
new rd DQKProcNullReader
set rd total.rows 100
set rd outbuf buf
new wr DQKProcNullWriter
set wr inbuf buf
new p DQKPipeline
set p add.proc rd
set p add.proc wr
set p init
set p execute 0
get rd done
messages rd
messages wr
set p add.buf buf
set p init
set p execute 0
get wr rows.done
""", """
rd done = FALSE
rd message 0 [error] "the node's output buffer has not been initialised: add it to the pipeline (\\x22add.buf\\x22) or set its \\x22init\\x22"
wr message 0 [error] "the node's input buffer has not been initialised: add it to the pipeline (\\x22add.buf\\x22) or set its \\x22init\\x22"
wr rows.done = int64 100
"""))

cases.append(("a row file on a full device: the pipeline names the buffer and its error", """
load $BASE
new buf DQKBackingFileBuf
set buf name rows
set buf num.columns 2
set buf backing.file.name /dev/full
new rd DQKProcNullReader
set rd name source
set rd total.rows 10000
set rd outbuf buf
new wr DQKProcNullWriter
set wr inbuf buf
new p DQKPipeline
set p add.proc rd
set p add.proc wr
set p add.buf buf
set p init
set p execute 0
get rd done
get buf input.rows.released
get buf total.num.rows
messages buf
messages p
""", """
rd done = FALSE
buf input.rows.released = int64 0
buf total.num.rows = int64 -1
buf message 0 [error] "output device full while writing to /dev/full"
p message 0 [error] "the pipeline has stopped: node \\x22source\\x22 is not done, and its output 0 (buffer \\x22rows\\x22) has the error: output device full while writing to /dev/full"
"""))

# A row file of four-byte text cells: whole cells "abc" NUL, and a damaged
# one of four letters in row 2.
good, damaged = os.path.join(scratch, "good.rows"), os.path.join(scratch, "damaged.rows")
with open(good, "wb") as f:
    f.write(b"abc\0" * 3)
with open(damaged, "wb") as f:
    f.write(b"abc\0" * 2 + b"AAAA")
READ = """
load $BASE
new buf DQKBackingFileBuf
set buf num.rows 10
set buf num.columns 1
set buf column.type 0 string
set buf column.string.bytes 0 4
set buf backing.file.name {path}
set buf backing.file.total.rows 3
new pr DQKProcPrintf
set pr num.rows 10
set pr num.to.print 3
set pr inbuf buf
new p DQKPipeline
set p add.proc pr
set p add.buf buf
set p init
set p execute 0
get pr done
messages buf
messages p
"""
cases.append(("a row file whose text cells end reads back", READ.format(path=good), """
DQKProcPrintf chunk pos=0, rows=3, cols=1
0: 0 (abc)
1: 0 (abc)
2: 0 (abc)
pr done = TRUE
"""))
cases.append(("a row file with a text cell that does not end: refused, nothing read past the cell",
              READ.format(path=damaged), f"""
pr done = FALSE
buf message 0 [error] "DQKBackingFileBuf: file {damaged} does not hold rows of this buffer's columns: the text of row 2, column 0 does not end within its 4 bytes"
p message 0 [error] "the pipeline has stopped: node number 1 is not done, and its input 0 has the error: DQKBackingFileBuf: file {damaged} does not hold rows of this buffer's columns: the text of row 2, column 0 does not end within its 4 bytes"
"""))

# A row count above the rows the file holds: the short read names the file
# in one message and gives the bytes in the next.  The pipeline quoted the
# last alone, leaving out which file failed; it quotes both now.  (The
# file holds 3 rows of 4 bytes; 5 rows are 20 bytes.)
cases.append(("a row count above the file's rows: the pipeline names the file", f"""
load $BASE
new buf DQKBackingFileBuf
set buf num.rows 10
set buf num.columns 1
set buf column.type 0 string
set buf column.string.bytes 0 4
set buf backing.file.name {good}
set buf backing.file.total.rows 5
new pr DQKProcPrintf
set pr num.rows 10
set pr inbuf buf
new p DQKPipeline
set p add.proc pr
set p add.buf buf
set p init
set p execute 0
get pr done
messages p
""", f"""
pr done = FALSE
p message 0 [error] "the pipeline has stopped: node number 1 is not done, and its input 0 has the error: DQKBackingFileBuf error reading file {good}   pos=0, first chunk=5/5 rows, nread=12/20 bytes, errno=0"
"""))

dqk.check(cases)
