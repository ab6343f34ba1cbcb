"""Helpers of the file node's tests: dqkrun scripts of file-node pipelines.

Arguments of every test: dqkrun, libdqkbase, the test-node library,
libdqkio, libdataconv and the SQLite database driver.  A read pipeline is
file node -> memory buffer -> DQKProcDump, whose "row N: ..." lines give
every cell; a write pipeline is a file node reading a CSV made here ->
buffer -> a file node writing the output, which independent tools read.
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

DQKRUN, BASE, TESTLIB, DQKIO, DATACONV, SQLITEDRV = sys.argv[1:7]
TMP = tempfile.mkdtemp(prefix="dqkio_")
failures = []


def expect(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "  " + str(detail)))
    if not ok:
        failures.append(name)


def finish():
    shutil.rmtree(TMP, ignore_errors=True)
    sys.exit(1 if failures else 0)


def path(name):
    return os.path.join(TMP, name)


def q(text):
    """A dqkrun value: double-quoted, with \\xHH for bytes that need it."""
    if isinstance(text, str):
        text = text.encode("utf-8")
    out = '"'
    for b in text:
        out += chr(b) if 0x20 <= b < 0x7F and b not in (0x22, 0x5C) else "\\x%02X" % b
    return out + '"'


def run(lines, dataconv=None, fsize=None):
    """Runs a script; `dataconv` loads another copy of the library first
    (the database driver is found beside the library that is loaded);
    `fsize` limits the size of files the run may write, so that writing
    past it fails as on a full disk."""
    pre = [f"load {dataconv}"] if dataconv else []
    script = "\n".join(pre + [f"load {BASE}", f"load {TESTLIB}", f"load {DQKIO}"] + lines) + "\n"

    def limit():
        if fsize is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)   # a write past the limit fails with EFBIG
            resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))

    p = subprocess.run([DQKRUN], input=script.encode(), capture_output=True, timeout=300, preexec_fn=limit)
    if p.returncode != 0:
        raise RuntimeError(f"dqkrun exited with {p.returncode}: {p.stderr.decode(errors='replace')}")
    return p.stdout.decode("utf-8", errors="replace")


def props(obj, settings):
    """'set' lines for a dict or list of (property, value(s))."""
    items = settings.items() if isinstance(settings, dict) else settings
    out = []
    for k, v in items:
        vals = v if isinstance(v, tuple) else (v,)
        out.append(f"set {obj} {k} " + " ".join(q(x) if isinstance(x, str) else str(x) for x in vals))
    return out


def buffer_lines(name, columns, rows=3000):
    """A memory buffer with columns given as (name or None, type)."""
    out = [f"new {name} DQKMemoryBuf", f"set {name} num.rows {rows}", f"set {name} num.columns {len(columns)}"]
    for i, (n, t) in enumerate(columns):
        out.append(f"set {name} column.type {i} {t}")
        if n is not None:
            out.append(f"set {name} column.name {i} {q(n)}")
        if t == "string":
            out.append(f"set {name} column.string.bytes {i} 64")
    return out


def read_script(settings, columns, chunk=1000, extra=()):
    lines = ["new pipe DQKPipeline", "new f DQKProcFile", "new d DQKProcDump"]
    lines += buffer_lines("buf", columns)
    lines += props("f", settings)
    lines += [f"set f num.rows {chunk}", f"set d num.rows {chunk}", "set f outbuf buf", "set d inbuf buf",
              "set pipe add.proc f", "set pipe add.proc d", "set pipe add.buf buf", "set pipe init",
              "messages f", "set pipe execute 0", "get f done", "messages f"]
    return lines + list(extra)


def dump_rows(out):
    """The cells of the dump's rows: a list of lists of texts."""
    rows = []
    for line in out.splitlines():
        if line.startswith("row "):
            cells = line.split(":", 1)[1]
            rows.append([c.strip() for c in cells.split(" |")])
    return rows


def messages(out, obj="f"):
    return [line.split("] ", 1)[1] for line in out.splitlines() if line.startswith(f"{obj} message ")]


def dq(s):
    """How the dump shows a text."""
    return q(s)


def write_script(csv_path, in_columns, settings, selected, chunk=1000, extra=()):
    """Reads a CSV into a buffer and writes the buffer's `selected` columns."""
    lines = ["new pipe DQKPipeline", "new r DQKProcFile", "new w DQKProcFile"]
    lines += buffer_lines("buf", in_columns)
    lines += props("r", {"file.type": "ascii", "file.name": csv_path})
    lines += props("w", settings)
    lines += ["set w read FALSE"] + [f"set w add.selected.column {c}" for c in selected]
    lines += [f"set r num.rows {chunk}", f"set w num.rows {chunk}", "set r outbuf buf", "set w inbuf buf",
              "set pipe add.proc r", "set pipe add.proc w", "set pipe add.buf buf", "set pipe init",
              "messages r", "set pipe execute 0", "get w done", "messages w"]
    return lines + list(extra)


def driver_dir():
    """A private directory (mode 0700) with a copy of the conversion library
    and the SQLite driver under every driver name the library loads."""
    d = tempfile.mkdtemp(prefix="drivers_", dir=TMP)
    os.chmod(d, 0o700)
    shutil.copy(DATACONV, os.path.join(d, "libdataconv.so"))
    for n in ("DCVODBC16.DLL", "DCVDBD16.DLL", "libdcvora.so.1", "libdcvdb2.so.1", "libdcvsyb.so.1",
              "libdcvsybct.so.1"):
        shutil.copy(SQLITEDRV, os.path.join(d, n))
    return os.path.join(d, "libdataconv.so")
