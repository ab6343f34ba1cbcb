"""Helpers of the device-program tests: start a program with its command
pipe on descriptor 15 and its reply pipe on descriptor 16, write commands
in native byte order and read answers, every read with a timeout."""
import atexit
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "build"))
TIMEOUT = 10.0
_started = []


@atexit.register
def _end_programs():
    # a test that fails part way leaves no program running
    for p in _started:
        if p.poll() is None:
            p.kill()
            p.wait()


def end_at_exit(proc):
    """Kills process proc (a subprocess.Popen) at the test's exit if it still runs then."""
    _started.append(proc)
    return proc


def program(name):
    return os.path.join(BUILD, "shome", "cmd", name)


def sanitized(path):
    """True for a program of the address-checked build: it needs the
    sanitizer's run-time, whose reservations no memory cap admits."""
    with open(path, "rb") as f:
        return b"libasan.so" in f.read()


class Device:
    def __init__(self, name, env=None, cwd=None, stdin=None, new_session=True, ignore_int=False, data_limit=None):
        cmd_r, self.cmd_w = os.pipe()
        self.rep_r, rep_w = os.pipe()
        full_env = dict(os.environ)
        full_env.pop("BATCH", None)
        full_env.update(env or {})
        if data_limit is not None and sanitized(program(name)):
            # the cap becomes the sanitizer's largest allocation (a quarter of
            # it), beyond which an allocation fails as under the cap
            full_env["ASAN_OPTIONS"] = ("detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=%d"
                                        % max(1, (data_limit >> 20) // 4))
            data_limit = None

        def child():
            os.dup2(cmd_r, 15)
            os.dup2(rep_w, 16)
            for fd in (cmd_r, rep_w, self.cmd_w, self.rep_r):
                if fd not in (15, 16):
                    os.close(fd)
            signal.signal(signal.SIGINT, signal.SIG_IGN if ignore_int else signal.SIG_DFL)
            if data_limit is not None:  # bytes of data and private memory the program may have
                import resource
                resource.setrlimit(resource.RLIMIT_DATA, (data_limit, data_limit))

        self.proc = subprocess.Popen([program(name)], preexec_fn=child, close_fds=False, env=full_env,
                                     cwd=cwd, stdin=stdin if stdin is not None else subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, start_new_session=new_session)
        end_at_exit(self.proc)
        os.close(cmd_r)
        os.close(rep_w)
        self.err = b""

    # ---- writing ----
    def send(self, data):
        os.write(self.cmd_w, data)

    def op(self, c):
        self.send(c.encode() if isinstance(c, str) else c)

    def long(self, *v):
        self.send(struct.pack("=%dq" % len(v), *v))

    def floats(self, v):
        if len(v):
            self.send(struct.pack("=%df" % len(v), *v))

    # ---- reading ----
    def read(self, n, timeout=TIMEOUT):
        out = b""
        end = time.time() + timeout
        while len(out) < n:
            left = end - time.time()
            r, _, _ = select.select([self.rep_r], [], [], max(left, 0))
            if not r:
                raise AssertionError("no answer within %gs (have %r)" % (timeout, out))
            chunk = os.read(self.rep_r, n - len(out))
            if not chunk:
                break
            out += chunk
        return out

    def byte(self):
        b = self.read(1)
        return b.decode("latin-1") if b else ""

    def read_long(self):
        return struct.unpack("=q", self.read(8))[0]

    def read_floats(self, n):
        return list(struct.unpack("=%df" % n, self.read(4 * n))) if n else []

    def stderr_until(self, text, timeout=TIMEOUT):
        """Reads standard error until it holds text (bytes)."""
        end = time.time() + timeout
        fd = self.proc.stderr.fileno()
        while text not in self.err:
            left = end - time.time()
            r, _, _ = select.select([fd], [], [], max(left, 0))
            if not r:
                raise AssertionError("stderr lacks %r: %r" % (text, self.err))
            chunk = os.read(fd, 65536)
            if not chunk:
                raise AssertionError("stderr ended without %r: %r" % (text, self.err))
            self.err += chunk
        return self.err

    # ---- commands ----
    def start(self, options=()):
        self.op("M")
        self.long(len(options))
        self.floats(options)
        return self.read_floats(200)

    def diff(self, pairs):
        flat = [v for p in pairs for v in p]
        self.op("D")
        self.long(len(flat))
        self.floats(flat)
        assert self.byte() == "D"

    def xy(self, op, x, y):
        self.op(op)
        self.long(len(x))
        self.floats(x)
        self.floats(y)
        assert self.byte() == op
        return self.read_floats(2)

    def simple(self, op):
        self.op(op)
        return self.byte()

    def ps_option(self, key, payload=b""):
        self.send(b"zp" + key.encode() + payload)
        assert self.byte() == "z"

    def ps_strings(self, key, strings):
        data = struct.pack("=q", len(strings))
        for s in strings:
            b = s.encode() + b"\0"
            data += struct.pack("=q", len(b)) + b
        self.ps_option(key, data)

    def ps_string(self, key, s):
        b = s.encode() + b"\0"
        self.ps_option(key, struct.pack("=q", len(b)) + b)

    def finish(self, timeout=TIMEOUT):
        """Ends the conversation (end of file) and returns (status, stderr)."""
        try:
            os.close(self.cmd_w)
        except OSError:
            pass
        try:
            rest = self.proc.stderr.read() if self.proc.stderr else b""
            self.err += rest
            rc = self.proc.wait(timeout)
            self.rest = b""
            while select.select([self.rep_r], [], [], 0)[0]:
                chunk = os.read(self.rep_r, 65536)
                if not chunk:
                    break
                self.rest += chunk
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            os.close(self.rep_r)
        return rc, self.err.decode("latin-1")


def text_option(s):
    """A text in a start-option vector: its length, then one float per character code."""
    return [float(len(s))] + [float(ord(c)) for c in s]


def identity(x0=0, x1=4095, y0=0, y1=3071):
    """Pairs giving a clip box and the identity transform from user to device units."""
    return [(32, x0), (33, x1), (34, y0), (35, y1), (36, 0), (37, 1), (38, 0), (39, 1)]


def s_prolog():
    """The device programs' prolog lines, read from the S library sources."""
    import re
    lib = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "library", "main")
    lines = []
    for f, marker in (("filedevices.S", ".PostScript.prolog <- c("), ("pipedevices.S", ".Device.prolog <- c(")):
        text = open(os.path.join(lib, f)).read()
        for line in text[text.index(marker):].splitlines()[1:]:
            m = re.match(r'^"((?:[^"\\]|\\.)*)"[,)]*$', line)
            if not m:
                break
            lines.append(m.group(1).replace('\\"', '"').replace("\\\\", "\\"))
    return lines


class Checks:
    def __init__(self):
        self.failed = 0

    def eq(self, what, got, want):
        if got != want:
            self.failed += 1
            print("FAIL %s: got %r, want %r" % (what, got, want))

    def ok(self, what, cond, detail=""):
        if not cond:
            self.failed += 1
            print("FAIL %s %s" % (what, detail))

    def close(self):
        print("%d failure(s)" % self.failed)
        sys.exit(1 if self.failed else 0)


def tempdir():
    """A scratch folder, removed with what it holds when the test ends."""
    d = tempfile.mkdtemp(prefix="vorel-dev-")
    atexit.register(shutil.rmtree, d, True)
    return d
