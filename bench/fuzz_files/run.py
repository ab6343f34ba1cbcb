#!/usr/bin/python3
"""Damaged stored files given to the readers outside the conversion library.

    taskset -c 2-14 make asan JOBS=4      (or build only: see README.md)
    taskset -c 2-14 /usr/bin/python3 bench/fuzz_files/run.py build-asan OUT [KINDS [CASES [JOBS]]]

KINDS is a comma-separated list of the kinds below (default: all), CASES the
most damaged copies of one seed file beside its cuts (default 800; every cut
of a file up to 4 KB is made, 664 cuts of a larger one), JOBS the cases run at once (default 6).

For each kind the seed files are written by the system's own writers (the
engine, lineed, dqkrun), then each seed file is replaced in a copy of its
folder by a damaged copy and read back the way a user reads it.  A case is
flagged when the reader ends on a signal, prints a sanitizer report or an
internal error, runs past its time limit, grows past 1 GB, changes the file
it only read, or when a cut copy (which can never hold the whole file) reads
back exactly as the undamaged seed does, with no word of damage.  A flagged
case is kept under OUT/flagged/ with the file, the reader's input and its
output; the run goes on.  Not part of make check.
"""
import concurrent.futures
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time

BUILD = os.path.abspath(sys.argv[1])
OUT = os.path.abspath(sys.argv[2])
KINDS = sys.argv[3].split(",") if len(sys.argv) > 3 and sys.argv[3] not in ("", "all") else None
CASES = int(sys.argv[4]) if len(sys.argv) > 4 else 800
JOBS = int(sys.argv[5]) if len(sys.argv) > 5 else 6
SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ENGINE = os.path.join(BUILD, "Vorel")
LINEED = os.path.join(BUILD, "lineed")
MEM_LIMIT = 1 << 30
TIMEOUT = 60
ENV = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=OUT, LANG="C",
           ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=1024",
           UBSAN_OPTIONS="print_stacktrace=1")
for k in ("S_CLHISTFILE", "S_CLNOHIST", "S_CLHISTSIZE", "S_LINEEDITOR", "VISUAL", "EDITOR", "COLUMNS"):
    ENV.pop(k, None)
FAULT_WORDS = ("AddressSanitizer", "LeakSanitizer", "runtime error:", "Internal error", "internal error",
               "Segmentation", "Abort", "terminate called", "std::bad_alloc")
rng = random.Random(20261231)


# ---- damaged copies ----------------------------------------------------

def words(order):
    """The count and length values put into binary fields, by width."""
    return {4: [struct.pack(order + "i", v) for v in (0, -1, -2 ** 31, 2 ** 27)] + [struct.pack(order + "I", 2 ** 31 - 1)],
            8: [struct.pack(order + "q", v) for v in (0, -1, 2 ** 27, 2 ** 31, -2 ** 63)] +
               [struct.pack(order + "Q", 2 ** 63 - 1)]}


def binary_damages(data, order):
    """(label, bytes) of damaged copies of a binary file."""
    n = len(data)
    cuts = [("cut %d" % k, data[:k]) for k in (range(n) if n <= 4096 else
                                              sorted(set(rng.sample(range(n), 600)) | set(range(64))))]
    rest = []
    for width, values in words(order).items():
        for off in range(0, n - width + 1, 4):
            for v in values:
                if data[off:off + width] != v:
                    rest.append(("%d-byte %s at %d" % (width, v.hex(), off), data[:off] + v + data[off + width:]))
    for off in range(n):
        rest.append(("flip %d" % off, data[:off] + bytes([data[off] ^ 0xFF]) + data[off + 1:]))
        if data[off] < 32:
            rest.append(("byte %d = 0x7f" % off, data[:off] + b"\x7f" + data[off + 1:]))
    rest.append(("zeroed", bytes(n)))
    rest.append(("doubled", data + data))
    return cuts, rest


NUMBERS = (b"0", b"-1", b"134217728", b"2147483648", b"9223372036854775808", b"1e300", b"NaN", b"x")
TAGS = (b"integer", b"character", b"list", b"function", b"graphics", b"name", b"call", b"single", b"logical",
        b"complex", b"raw", b"NULL", b"missing", b"structure", b"factor", b"named", b".named_I", b"<-", b"{",
        b"zzz", b"")


def text_damages(data):
    """(label, bytes) of damaged copies of a text file: cuts, each number made
    0, -1, 2^31, 2^63, huge or not a number, each word replaced by another
    type tag, each line dropped or doubled, a NUL put in, CR line ends."""
    n = len(data)
    cuts = [("cut %d" % k, data[:k]) for k in (range(n) if n <= 4096 else
                                              sorted(set(rng.sample(range(n), 600)) | set(range(64))))]
    rest = []
    lines = data.split(b"\n")
    for i, line in enumerate(lines):
        toks = line.split()
        if len(toks) == 1 and toks[0].lstrip(b"-").replace(b".", b"").isdigit():
            for v in NUMBERS:
                if v != toks[0]:
                    rest.append(("line %d = %s" % (i + 1, v.decode()), b"\n".join(lines[:i] + [v] + lines[i + 1:])))
        elif len(toks) == 1 and re.fullmatch(rb"[A-Za-z._][A-Za-z0-9._]*", toks[0]):
            for v in TAGS:
                if v != toks[0]:
                    rest.append(("line %d = '%s'" % (i + 1, v.decode()), b"\n".join(lines[:i] + [v] + lines[i + 1:])))
        else:
            for m in re.finditer(rb"-?\d+", line):
                for v in (b"-1", b"134217728", b"2147483648", b"9223372036854775808"):
                    l2 = line[:m.start()] + v + line[m.end():]
                    rest.append(("line %d number at %d = %s" % (i + 1, m.start(), v.decode()),
                                 b"\n".join(lines[:i] + [l2] + lines[i + 1:])))
        rest.append(("line %d dropped" % (i + 1), b"\n".join(lines[:i] + lines[i + 1:])))
        rest.append(("line %d doubled" % (i + 1), b"\n".join(lines[:i + 1] + lines[i:])))
        rest.append(("NUL in line %d" % (i + 1), b"\n".join(lines[:i] + [b"\0" + line] + lines[i + 1:])))
    for off in range(0, n, max(1, n // 200)):
        rest.append(("flip %d" % off, data[:off] + bytes([data[off] ^ 0xFF]) + data[off + 1:]))
    rest.append(("CR ends", data.replace(b"\n", b"\r")))
    rest.append(("CRLF ends", data.replace(b"\n", b"\r\n")))
    return cuts, rest


def damages(data, text, order="<"):
    cuts, rest = text_damages(data) if text else binary_damages(data, order)
    if len(rest) > CASES:
        rest = rng.sample(rest, CASES)
    return cuts + rest


# ---- running one reader ------------------------------------------------

def rss_of(pid):
    try:
        with open("/proc/%d/statm" % pid) as f:
            return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
    except (OSError, ValueError, IndexError):
        return 0


# A plain build's processes get 4 GB of address space, so that a count that
# asks for more fails as an allocation instead of taking the machine's memory
# (the sanitizer's build reserves terabytes of address space: its own option
# max_allocation_size_mb stands in there).
ASAN = b"libasan" in subprocess.run(["ldd", ENGINE], capture_output=True).stdout


def limit():
    if not ASAN:
        import resource
        resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))


def run(argv, stdin, cwd, env=ENV, timeout=TIMEOUT):
    """(status, output, peak bytes): status is the exit status, -signal,
    "timeout" or "memory"."""
    p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         cwd=cwd, env=env, start_new_session=True, preexec_fn=limit)
    out = []
    reader = threading.Thread(target=lambda: out.append(p.stdout.read()))
    reader.start()
    try:
        p.stdin.write(stdin)
        p.stdin.close()
    except BrokenPipeError:
        pass
    start, peak, status = time.time(), 0, None
    while p.poll() is None:
        peak = max(peak, rss_of(p.pid))
        if peak > MEM_LIMIT:
            status = "memory"
        elif time.time() - start > timeout:
            status = "timeout"
        if status:
            os.killpg(p.pid, signal.SIGKILL)
            break
        time.sleep(0.05)
    p.wait()
    reader.join()
    try:
        os.killpg(p.pid, signal.SIGKILL)  # helpers the reader left behind
    except ProcessLookupError:
        pass
    return (status or p.returncode), out[0].decode("latin-1") if out else "", peak


# ---- the kinds -----------------------------------------------------------
# Each kind makes its seed folder with the system's writers and names the
# files to damage; a reader runs on a copy of the folder and answers (argv,
# stdin bytes, extra environment).

class Kind:
    text = False

    def extra(self, data):
        """Damaged copies particular to the kind, beyond the common ones."""
        return []

    writes = False  # the reader also writes the file (so a change is no fault)
    refusal = None  # the words of a reader that refuses a file by ending (exit 1)
    order = "<"
    files = ()

    def make(self, folder):
        raise NotImplementedError

    def reader(self, folder, rel=None):
        raise NotImplementedError

    def clean(self, out):
        """The output with what differs from run to run taken out."""
        return out


def engine_session(folder, script):
    r = run([ENGINE], script.encode(), folder)
    if r[0] != 0 or "Problem" in r[1]:
        raise RuntimeError("seed session failed in %s: %s" % (folder, r[1][-2000:]))
    return r[1]


class Objects(Kind):
    """Object files of the working data (one file an object), a picture
    among them, read by get and printed; the picture is displayed on a
    PostScript device."""
    files = (".Data/a", ".Data/ch", ".Data/l", ".Data/f", ".Data/fa", ".Data/m", ".Data/pic")
    NAMES = ("a", "ch", "l", "f", "fa", "m", "pic")

    def make(self, folder):
        os.makedirs(os.path.join(folder, ".Data"))
        engine_session(folder, 'a <- c(1:5, NA)\nch <- c("ab", NA, "")\nl <- list(x = 1.5, y = "s", z = list(T))\n'
                               'f <- function(x, y = 2) { z <- x + y; z * 2 }\nfa <- factor(c("u", "v", "u"))\n'
                               'm <- matrix(c(1.5, 2, 3, 4), 2, dimnames = list(c("r1", "r2"), c("c1", "c2")))\n'
                               'pic <- picture({postscript("s.ps"); plot(1:3, type = "l"); dev.off()})\n')
        os.remove(os.path.join(folder, "s.ps"))

    def reader(self, folder, rel=None):
        s = "objects()\n" + "".join('print(get("%s"))\n' % n for n in self.NAMES if n != "pic")
        s += 'mode(pic)\nlength(pic)\npostscript("out.ps")\ndisplay(pic)\ndev.off()\n'
        return [ENGINE], s.encode(), {}


class Packed(Kind):
    """The packed object file (the hash table of a booted database),
    attached and its objects read."""
    files = ("lib/.Data/__Objects",)

    def make(self, folder):
        lib = os.path.join(folder, "lib")
        os.makedirs(os.path.join(folder, ".Data"))
        os.makedirs(os.path.join(lib, ".Data"))
        os.makedirs(os.path.join(lib, "__Meta"))
        engine_session(folder, 'u <- 1:3\nv <- list(p = "q", r = c(2.5, NA))\ng <- function(x) x^2\n'
                               'w <- c(a = "x", b = "yy")\ndata.dump(c("u", "v", "g", "w"), file = "lib/all.Sdata")\n')
        shutil.rmtree(os.path.join(folder, ".Data"))
        r = run([ENGINE], b"", lib, env=dict(ENV, BOOTING_S="1"))
        if "S datasets booted" not in r[1]:
            raise RuntimeError("boot failed: " + r[1])
        os.makedirs(os.path.join(folder, ".Data"))

    def reader(self, folder, rel=None):
        s = 'attach("lib/.Data")\nobjects(2)\n' + "".join('print(get("%s", where = 2))\n' % n for n in "uvgw")
        s += 'exists("zz", where = 2)\nu\ng(3)\ndetach(2)\n'
        return [ENGINE], s.encode(), {}


class NameMap(Kind):
    """The name-mapping file of a database: objects whose names are no file
    names, read back by name."""
    text = True
    writes = True
    files = (".Data/___nonfile",)

    def make(self, folder):
        os.makedirs(os.path.join(folder, ".Data"))
        engine_session(folder, 'assign("a/b", 1:3)\nassign("__x", "two")\nassign("c/d", list(5))\nok <- 4\n')

    def reader(self, folder, rel=None):
        return [ENGINE], b'objects()\nget("a/b")\nget("__x")\nget("c/d")\nok\nassign("e/f", 6)\nget("e/f")\n' \
                         b'remove("c/d")\nobjects()\n', {}


class DataDump(Kind):
    """A data dump read back by data.restore."""
    text = True
    files = ("dd",)

    def make(self, folder):
        os.makedirs(os.path.join(folder, ".Data"))
        engine_session(folder, 'a <- c(1:3, NA)\nch <- c("x y", NA)\nl <- list(p = 1.5, q = function(x) x + 1)\n'
                               'fa <- factor(c("u", "v"))\nd <- c(1e-300, -Inf, NaN)\n'
                               'data.dump(c("a", "ch", "l", "fa", "d"), "dd")\n')
        shutil.rmtree(os.path.join(folder, ".Data"))
        os.makedirs(os.path.join(folder, ".Data"))

    def reader(self, folder, rel=None):
        return [ENGINE], b'data.restore("dd")\nobjects()\na\nch\nl\nfa\nd\n', {}


class DataGet(Kind):
    """A value written by data.put, read back by data.get."""
    text = True
    files = ("dp",)

    def make(self, folder):
        os.makedirs(os.path.join(folder, ".Data"))
        engine_session(folder, 'data.put(list(a = 1:3, b = "s t", c = list(T, NA), f = function(x) x * 2, '
                               'm = matrix(1:4, 2)), "dp")\n')

    def reader(self, folder, rel=None):
        return [ENGINE], b'x <- data.get("dp")\nx\nnames(x)\n', {}


class History(Kind):
    """lineed's history files, a small one and one past 8 KB (whose commands
    carry number markers), browsed backwards, searched and appended to."""
    files = ("hist", "big")
    writes = True

    def make(self, folder):
        for name, lines in (("hist", [b"echo %d%s" % (i, b"x" * (i % 7)) for i in range(1, 9)]),
                            ("big", [b"echo %03d %s" % (i, b"y" * (150 + i % 50)) for i in range(1, 56)])):
            r = run([sys.executable, "-c", PTY, LINEED, os.path.join(folder, name), "lines"],
                    b"\r".join(lines) + b"\r\x04", folder)
            if not os.path.exists(os.path.join(folder, name)):
                raise RuntimeError("no history written: " + r[1])

    def reader(self, folder, rel=None):
        keys = b"\x10" * 12 + b"\r" + b"\x0e\x0e\r" + b"\x12echo 3\r" + b"\x1b<\r" + b"\x1b>\r" + b"new line\r\x04"
        return [sys.executable, "-c", PTY, LINEED, os.path.join(folder, rel or "hist"), "keys"], keys, {}

    def extra(self, data):
        """Each command-number marker with its number made 0 or 2^24 - 1, its
        tag or its closing byte changed."""
        out = []
        for k in range(2, len(data) - 5):
            if data[k] == 0x82 and data[k + 1] == 0:
                for label, v in (("number 0", b"\x82\0\0\0\0\0"), ("number 2^24-1", b"\x82\0\xff\xff\xff\0"),
                                 ("tag 0x81", b"\x81" + data[k + 1:k + 6]), ("no NUL", data[k:k + 5] + b"x")):
                    out.append(("marker at %d %s" % (k, label), data[:k] + v + data[k + 6:]))
        return out


# lineed on a pseudo-terminal in front of cat, fed the keys of standard
# input one write at a time; prints what the terminal showed.
PTY = r'''
import os, pty, select, sys, time
lineed, hist, mode = sys.argv[1], sys.argv[2], sys.argv[3]
keys = sys.stdin.buffer.read()
pid, fd = pty.fork()
if pid == 0:
    os.environ.update(S_CLHISTFILE=hist, S_LINEEDITOR="emacs", TERM="dumb")
    os.execv(lineed, [lineed, "/bin/cat"])
out = b""
def drain(t):
    global out
    end = time.time() + t
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                b = os.read(fd, 65536)
            except OSError:
                return False
            if not b:
                return False
            out += b
    return True
drain(0.5)
# "keys": one key at a time; "lines": a line at a time (seeding)
for k in (keys.split(b"\r") if mode == "lines" else [bytes([c]) for c in keys]):
    os.write(fd, k + b"\r" if mode == "lines" else k)
    if not drain(0.02 if k != b"\r" else 0.1):
        break
drain(1.0)
_, status = os.waitpid(pid, 0)
sys.stdout.buffer.write(out)
sys.exit(os.waitstatus_to_exitcode(status) if os.waitstatus_to_exitcode(status) >= 0 else 128 - os.waitstatus_to_exitcode(status))
'''


def find(name):
    for root, _, files in os.walk(BUILD):
        if name in files:
            return os.path.join(root, name)
    raise RuntimeError("no %s in %s" % (name, BUILD))


class Rows(Kind):
    """The kit's row file and blob file, read back by a buffer without a
    writer: the cells of every row printed and every blob read.  No node of
    the kit writes blobs without the Java bridge, so the seed is made here in
    the documented layout (big-endian numbers; blob records framed "BLB" ...
    "ELB"), as the kit's file-backed buffer writes it."""
    order = ">"
    files = ("rows.bin", "blobs.bin")
    ROWS = 6

    def make(self, folder):
        # the records of rows 4 and 5, which the reader does not reach, come
        # first: a cut anywhere in the file then loses a record it reads
        blobs, cells = b"", {}
        for i in (4, 5, 0, 1, 2, 3):
            data = (b"hello", b"", b"x" * 40, None, b"\0\1\2", b"last")[i]
            if data is None:
                cells[i] = b"\xff" * 16
                continue
            cells[i] = struct.pack(">qq", len(blobs), len(data))
            blobs += b"BLB\0" + struct.pack(">q", len(blobs)) + data + struct.pack(">q", len(data)) + b"ELB\0"
        with open(os.path.join(folder, "rows.bin"), "wb") as f:
            for i in range(self.ROWS):
                text = (b"r%d" % i).ljust(8, b"\0")
                f.write(struct.pack(">dH", i * 1.5, i % 3 if i != 4 else 0xFFFF) + text + cells[i])
        with open(os.path.join(folder, "blobs.bin"), "wb") as f:
            f.write(blobs)

    def reader(self, folder, rel=None):
        chunk = "set pipe execute 1\nget nw rows.done\ncells nw 0 0 6 3 string\n" + \
                "".join("blob nw 0 %d 3\n" % r for r in range(6))
        return [find("dqkrun")], (READ_ROWS % (os.path.join(BUILD, "libdqkbase.so"), self.ROWS) + chunk +
                                  "set pipe execute 0\nget nw rows.done\nget nw done\nmessages buf\n"
                                  "messages nw\n").encode(), {}


READ_ROWS = """load %s
new pipe DQKPipeline
new nw DQKProcNullWriter
new buf DQKBackingFileBuf
set buf backing.file.name "rows.bin"
set buf blob.file.name "blobs.bin"
set buf backing.file.total.rows %d
set buf num.rows 8
set buf num.columns 4
set buf column.type 1 factor
set buf column.type 2 string
set buf column.string.bytes 2 8
set buf column.type 3 blob
set buf column.num.levels 1 3
set buf column.level.name 1 0 a
set buf column.level.name 1 1 b
set buf column.level.name 1 2 c
set nw num.rows 6
set nw inbuf buf
set pipe add.proc nw
set pipe add.buf buf
set pipe init
get buf backing.file.row.bytes
"""

class Model(Kind):
    """A fitted k-means model document, written by the kit's k-means fit
    node to a file, read back and given to the scoring node ("model.xml"
    takes the document's text) to score the rows it was fitted on."""
    FIT = "new km DQKProcKMeans\nset km N.clusters 3\n"
    text = True
    files = ("model.xml",)
    ROWS = ((0, 0), (0.5, 0.2), (0.1, 0.4), (10, 0), (10.3, 0.2), (9.8, 0.5), (0, 10), (0.2, 10.4), (0.4, 9.7),
            (5, 5), (10, 10), (0.3, 0.1))
    SPEC = ('<?xml version="1.0"?>\n<KRML><XTMetaData><ColumnDefinitions><ColumnInfo name="x1" role="independent"/>'
            '<ColumnInfo name="x2" role="independent"/></ColumnDefinitions><MiningSchema><MiningField name="x1"/>'
            '<MiningField name="x2"/></MiningSchema></XTMetaData></KRML>\n')

    def head(self):
        return ("load %s\nload %s\nnew pipe DQKPipeline\nnew buf DQKBackingFileBuf\n"
                'set buf backing.file.name "data.bin"\nset buf backing.file.total.rows 12\nset buf num.rows 12\n'
                "set buf num.columns 2\nset buf column.name 0 x1\nset buf column.name 1 x2\n" %
                (os.path.join(BUILD, "libdqkbase.so"), os.path.join(BUILD, "libdqkmisc.so")))

    def make(self, folder):
        with open(os.path.join(folder, "data.bin"), "wb") as f:
            for r in self.ROWS:
                f.write(struct.pack(">dd", *r))
        esc = "".join("\\x%02X" % ord(c) if c in '"\\\n' else c for c in self.SPEC)
        script = self.head() + self.FIT + ('set km num.rows 12\nset km model.krml "%s"\n'
                                           "set km inbuf buf\nset pipe add.proc km\nset pipe add.buf buf\n"
                                           "set pipe init\nset pipe execute 0\nget km fitted.model.pmml\n" % esc)
        out = run([find("dqkrun")], script.encode(), folder)[1]
        doc = out.split('km fitted.model.pmml = string "', 1)[1].rsplit('"', 1)[0]
        doc = re.sub(r"\\x([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)), doc)
        if "KRML" not in doc:
            raise RuntimeError("no fitted document: " + out)
        with open(os.path.join(folder, "model.xml"), "w") as f:
            f.write(doc)

    def reader(self, folder, rel=None):
        doc = open(os.path.join(folder, "model.xml"), "rb").read()
        esc = "".join("\\x%02X" % c if c < 32 or c > 126 or c in b'"\\' else chr(c) for c in doc)
        script = self.head() + self.SCORE % esc + (
            "set sc inbuf buf\nset sc outbuf out\nnew nw DQKProcNullWriter\nset nw num.rows 12\nset nw inbuf out\n"
            "set pipe add.proc sc\nset pipe add.proc nw\nset pipe add.buf buf\n"
            "set pipe add.buf out\nset pipe init\nset pipe execute 1\ncells nw 0 0 12 1 string\n"
            "cells nw 0 0 12 2 double\nset pipe execute 0\nget sc done\nmessages sc\nget sc fitted.model.pmml\n")
        return [find("dqkrun")], script.encode(), {}

    SCORE = ("new out DQKMemoryBuf\nset out num.rows 12\nset out num.columns 2\nset out column.type 0 factor\n"
             'new sc DQKProcKMeansPredict\nset sc num.rows 12\nset sc model.xml "%s"\n'
             'set sc define.output 0 clusterMembership ""\nset sc define.output 1 distanceToCenter ""\n')

    def clean(self, out):
        return re.sub(r"<Timestamp>[^<]*</Timestamp>", "", out)


class PrinCompModel(Model):
    """A fitted principal-components document from the kit's fit node, given
    to the principal-components scoring node, which makes a score column per
    component."""
    FIT = "new km DQKProcPrinComp\n"
    SCORE = ("new out DQKMemoryBuf\nset out num.rows 12\nnew sc DQKProcPrinCompPredict\nset sc num.rows 12\n"
             'set sc model.xml "%s"\n')


class Reload(Kind):
    """The session dump the engine writes when it passes its memory limit and
    reads back when it starts again on it ("-r"): caught by a hard link the
    moment it appears (the new process deletes it once read), then given to
    a session started on it."""
    files = ("dump",)
    writes = True
    refusal = "Terminating S Session: "  # a dump that fails its checks ends the new session

    def make(self, folder):
        os.makedirs(os.path.join(folder, ".Data"))
        p = subprocess.Popen([ENGINE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             cwd=folder, env=ENV)
        p.stdin.write(b'a <- c(1:3, NA)\nb <- list(x = "y")\nf <- function(x) x + 1\noptions(memory = 4e7)\n'
                      b'z <- numeric(1e7)\nprint(a)\n')
        p.stdin.close()
        end, got = time.time() + 120, None
        while not got and p.poll() is None and time.time() < end:
            for f in os.listdir(folder):
                if f.startswith("__D") and f != "dump":
                    try:
                        os.link(os.path.join(folder, f), os.path.join(folder, "dump"))
                        got = f
                    except OSError:
                        pass
            time.sleep(0.0005)
        out = p.stdout.read().decode("latin-1")
        p.wait()
        if not got or "reloading" not in out:
            raise RuntimeError("no session dump caught: " + out[-1000:])

    def reader(self, folder, rel=None):
        return [ENGINE, "-r", "dump"], b'a\nb\nf(2)\nsearch()\nobjects()\nexists("z")\n', {}


class Picture(Kind):
    """A picture captured from a plot (lines, marks, text, segments, a
    polygon, parameter settings and a nested picture), stored as a data dump
    so that its damaged copies still read as objects, restored and
    displayed on a PostScript device; the distance of a point to its marks
    is measured."""
    text = True
    files = ("pic.dump",)

    def make(self, folder):
        os.makedirs(os.path.join(folder, ".Data"))
        engine_session(folder, 'inner <- picture({postscript("s.ps"); plot(1:3, pch = 2); polygon(c(1, 2, 2), c(1, 1, 2)); '
                               'text(2, 2, "  ab"); dev.off()})\n'
                               'pic <- inner\npic[[length(pic) + 1]] <- picture({postscript("t.ps"); '
                               'plot(1:2, type = "l", axes = F); dev.off()})\npic[[length(pic) + 1]] <- inner\n'
                               'data.dump("pic", "pic.dump")\n')
        for f in ("s.ps", "t.ps"):
            os.remove(os.path.join(folder, f))
        shutil.rmtree(os.path.join(folder, ".Data"))
        os.makedirs(os.path.join(folder, ".Data"))

    def reader(self, folder, rel=None):
        return [ENGINE], (b'data.restore("pic.dump")\nmode(pic)\nlength(pic)\npostscript("out.ps")\n'
                          b'display(pic)\ngr.distance(pic, c(2, 2))\ndev.off()\n'), {}


KIND_TABLE = {"objects": Objects, "picture": Picture, "packed": Packed, "namemap": NameMap, "datadump": DataDump,
              "dataget": DataGet, "history": History, "rows": Rows, "model": Model, "prcomp": PrinCompModel, "reload": Reload}


# ---- the run -------------------------------------------------------------

def one_case(kind, seed_dir, rel, label, data, ref_out, case_no):
    work = os.path.join(OUT, "work", "%s-%d" % (kind.__class__.__name__, case_no))
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(seed_dir, work, symlinks=True)
    path = os.path.join(work, rel)
    with open(path, "wb") as f:
        f.write(data)
    argv, stdin, extra = kind.reader(work, rel)
    status, out, peak = run(argv, stdin, work, env=dict(ENV, **extra))
    out = out.replace(work, "WORK")
    bad = []
    refused = kind.refusal and status == 1 and kind.refusal in out
    if status in ("timeout", "memory"):
        bad.append("%s (peak %d MB)" % (status, peak >> 20))
    elif status != 0 and not refused:
        bad.append("exit %s" % status)
    bad += [w for w in FAULT_WORDS if w in out and not (refused and w.lower() == "internal error")]
    if not kind.writes:
        try:
            if open(path, "rb").read() != data:
                bad.append("the file read was changed")
        except OSError:
            bad.append("the file read was removed")
    # a cut that drops only the file's trailing white space or padding may read whole
    whole = open(os.path.join(seed_dir, rel), "rb").read()
    if label.startswith("cut") and not bad and kind.clean(out) == ref_out and \
            data.rstrip(b" \n\0") != whole.rstrip(b" \n\0"):
        bad.append("cut file read as whole, no word")
    if bad:
        keep = os.path.join(OUT, "flagged", "%s-%s-%s" % (kind.__class__.__name__.lower(), rel.replace("/", "_"),
                                                          label.replace(" ", "_")))
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, os.path.basename(rel)), "wb") as f:
            f.write(data)
        with open(os.path.join(keep, "input"), "wb") as f:
            f.write(stdin)
        with open(os.path.join(keep, "output"), "w") as f:
            f.write("%s\n%s" % ("; ".join(bad), out))
    shutil.rmtree(work, ignore_errors=True)
    return bad


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(os.path.join(OUT, "flagged"))
    total = flagged = 0
    for name, cls in KIND_TABLE.items():
        if KINDS and name not in KINDS:
            continue
        kind = cls()
        seed_dir = os.path.join(OUT, "seeds", name)
        os.makedirs(seed_dir)
        try:
            kind.make(seed_dir)
        except Exception as e:  # a kind whose seeds cannot be made is reported, the others run
            print("%-9s no seeds: %s" % (name, e))
            continue
        # the undamaged seed read on a copy, as every case is (for each file
        # to be damaged: a reader may read only the file it is given)
        refs = {}
        for rel in kind.files:
            ref_dir = os.path.join(OUT, "work", "reference-" + name)
            shutil.copytree(seed_dir, ref_dir, symlinks=True)
            argv, stdin, extra = kind.reader(ref_dir, rel)
            status, ref, _ = run(argv, stdin, ref_dir, env=dict(ENV, **extra))
            ref = ref.replace(ref_dir, "WORK")
            with open(os.path.join(OUT, "seeds", "%s-%s.out" % (name, rel.replace("/", "_"))), "w") as f:
                f.write(ref)
            shutil.rmtree(ref_dir)
            refs[rel] = kind.clean(ref)
            if status != 0 or any(w in ref for w in FAULT_WORDS):
                print("%-9s the undamaged seed reads badly (%s):\n%s" % (name, status, ref[-2000:]))
        n = 0
        jobs = []
        for rel in kind.files:
            data = open(os.path.join(seed_dir, rel), "rb").read()
            for label, d in damages(data, kind.text, kind.order) + kind.extra(data):
                n += 1
                jobs.append((rel, label, d, n))
        t0 = time.time()
        counts = {}
        with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
            futs = {pool.submit(one_case, kind, seed_dir, rel, label, d, refs[rel], k): (rel, label)
                    for rel, label, d, k in jobs}
            for fut in concurrent.futures.as_completed(futs):
                rel, label = futs[fut]
                bad = fut.result()
                if bad:
                    flagged += 1
                    for b in bad:
                        key = b.split(" (")[0]
                        counts[key] = counts.get(key, 0) + 1
                    print("  %s %s %s: %s" % (name, rel, label, "; ".join(bad)), flush=True)
        total += len(jobs)
        print("%-9s %5d cases in %4.0f s, %d flagged %s" % (name, len(jobs), time.time() - t0,
                                                            sum(counts.values()), counts or ""), flush=True)
    shutil.rmtree(os.path.join(OUT, "work"), ignore_errors=True)
    print("%d cases, %d flagged: %s" % (total, flagged, os.path.join(OUT, "flagged")))


main()
