"""The file-backed buffer through dqkrun: the row file that a pipeline
writes, read with Python's struct (layout, big-endian numbers, rows across
the ring's end in release order), and a row file made here read back by a
buffer without a writer."""
import atexit
import shutil
import os
import struct
import tempfile

import numpy as np

import dqk

tmp = tempfile.mkdtemp(prefix="dqk_backing_")
atexit.register(shutil.rmtree, tmp, True)
rows_path = os.path.join(tmp, "rows.bin")

# A null reader writes 3500 numbered rows into a buffer of 3000 rows with
# double, factor and 16-byte string columns: first one chunk of 2500 rows,
# then chunks of 1000, so the second release runs over the ring's end.
WRITE = f"""
load $BASE
new pipe DQKPipeline
new nr DQKProcNullReader
new nw DQKProcNullWriter
new buf DQKBackingFileBuf
set buf backing.file.name "{rows_path}"
set buf num.columns 3
set buf column.type 1 factor
set buf column.type 2 string
set buf column.max.auto.levels 1 5000
set nr total.rows 3500
set nr num.rows 2500
set nr outbuf buf
set nw inbuf buf
set pipe add.proc nr
set pipe add.proc nw
set pipe add.buf buf
set pipe init
get buf backing.file.row.bytes
get buf backing.file.column.offset.bytes 2
get buf backing.file.column.width.bytes 2
set pipe execute 1
set nr num.rows 1000
set pipe execute 0
get buf total.num.rows
get buf eof
get nw rows.done
"""

out = dqk.run(WRITE)
failures = []


def expect(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "  " + detail))
    if not ok:
        failures.append(name)


expect("row bytes 26, the string at 10 with 16 bytes",
       out.startswith("buf backing.file.row.bytes = int 26\n"
                      "buf backing.file.column.offset.bytes 2 = int 10\n"
                      "buf backing.file.column.width.bytes 2 = int 16\n"), out)
expect("the run ends with 3500 rows", "buf total.num.rows = int64 3500\nbuf eof = TRUE\nnw rows.done = int64 3500\n" in out,
       out)
data = open(rows_path, "rb").read()
expect("the file holds 3500 rows of 26 bytes", len(data) == 3500 * 26, str(len(data)))
bad = []
for a in range(3500):
    row = data[a * 26:(a + 1) * 26]
    x, = struct.unpack(">d", row[0:8])
    lev, = struct.unpack(">H", row[8:10])
    text = row[10:26].rstrip(b"\0").decode()
    if x != a or lev != a or float(text) != a + 2 or row[10 + len(text):26] != b"\0" * (16 - len(text)):
        bad.append(a)
expect("row a at a x 26: double a, level a, the text of a + 2 NUL-padded", not bad, str(bad[:5]))
expect("double 1.0 is 3F F0 00 00 00 00 00 00", data[26:34] == bytes.fromhex("3FF0000000000000"))
expect("level 300 is 01 2C", data[300 * 26 + 8:300 * 26 + 10] == bytes.fromhex("012C"))

# Read mode: a file of 5000 rows (double, factor) made here, read in
# chunks of 700 through a ring of 1200 rows by a null writer; after seven
# chunks the first rows of the last are printed (row a holds a / 2 and
# level a mod 3, NA when a is a multiple of 7).
read_path = os.path.join(tmp, "made.bin")
with open(read_path, "wb") as f:
    for a in range(5000):
        f.write(struct.pack(">dH", a * 0.5, a % 3 if a % 7 else 0xFFFF))
READ = f"""
load $BASE
new pipe DQKPipeline
new nw DQKProcNullWriter
new buf DQKBackingFileBuf
set buf backing.file.name "{read_path}"
set buf backing.file.total.rows 5000
set buf num.rows 1200
set buf num.columns 2
set buf column.type 1 factor
set buf column.num.levels 1 3
set buf column.level.name 1 0 a
set buf column.level.name 1 1 b
set buf column.level.name 1 2 c
set nw num.rows 700
set nw inbuf buf
set pipe add.proc nw
set pipe add.buf buf
set pipe init
get buf is.random.access
set pipe execute 7
cells nw 0 0 3 2 string
get nw rows.done
set pipe execute 0
get nw rows.done
get nw done
"""
out = dqk.run(READ).splitlines()
want = ["buf is.random.access = TRUE", r'"2450" "\xEF\xBF\xBF"', '"2450.5" "c"', '"2451" "a"',
        "nw rows.done = int64 4900", "nw rows.done = int64 5000", "nw done = TRUE"]
expect("a row file made with struct is read back in chunks", out == want, "\n".join(out))

# Rows of numbers only (ten doubles, 80 bytes): releases of 2500 rows, more
# than the writer's staging block holds, through a ring of 3000 rows, so a
# release runs over the ring's end and is written in several stretches;
# NumPy reads the file back as big-endian doubles: row a, column c holds
# a + c.  The same file is then read back by a buffer without a writer in
# chunks of 1700 through a ring of 2000 rows.
wide_path = os.path.join(tmp, "wide.bin")
WIDE = f"""
load $BASE
new pipe DQKPipeline
new nr DQKProcNullReader
new nw DQKProcNullWriter
new buf DQKBackingFileBuf
set buf backing.file.name "{wide_path}"
set buf num.columns 10
set nr total.rows 12000
set nr num.rows 2500
set nr outbuf buf
set nw inbuf buf
set pipe add.proc nr
set pipe add.proc nw
set pipe add.buf buf
set pipe init
set pipe execute 0
get nw rows.done
"""
out = dqk.run(WIDE)
expect("12000 rows of ten doubles written", "nw rows.done = int64 12000\n" in out, out)
got = np.fromfile(wide_path, dtype=">f8")
want_wide = (np.arange(12000, dtype=float)[:, None] + np.arange(10, dtype=float)).ravel()
expect("NumPy reads row a, column c as a + c", got.shape == want_wide.shape and np.array_equal(got, want_wide),
       str(got[:12]))
WIDE_READ = f"""
load $BASE
new pipe DQKPipeline
new nw DQKProcNullWriter
new buf DQKBackingFileBuf
set buf backing.file.name "{wide_path}"
set buf backing.file.total.rows 12000
set buf num.rows 2000
set buf num.columns 10
set nw num.rows 1700
set nw inbuf buf
set pipe add.proc nw
set pipe add.buf buf
set pipe init
set pipe execute 1
cells nw 0 299 2 10 string
get nw rows.done
set pipe execute 0
get nw rows.done
"""
out = dqk.run(WIDE_READ).splitlines()
# The second chunk, file rows 1700 to 3399, lies in ring rows 1700 to 1999
# and 0 to 1399: its rows 299 and 300 are file rows 1999 and 2000.
want = [" ".join('"%d"' % (a + c) for c in range(10)) for a in (1999, 2000)]
want += ["nw rows.done = int64 1700", "nw rows.done = int64 12000"]
expect("the rows of ten doubles read back across the ring's end", out == want, "\n".join(out))

for p in (rows_path, read_path, wide_path):
    os.unlink(p)
os.rmdir(tmp)
raise SystemExit(1 if failures else 0)
