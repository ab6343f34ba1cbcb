"""Shared helpers of the lineed tests: start lineed on a pseudo-terminal
(pexpect) in front of child.py, with a private HOME and history file."""
import os
import re
import shutil
import sys
import tempfile

import pexpect

HERE = os.path.dirname(os.path.abspath(__file__))
CHILD = os.path.join(HERE, "child.py")
PY = "/usr/bin/python3"
T = 30  # generous: the tests run beside other builds and tests


def lineed_path():
    return os.path.abspath(sys.argv[1])


class Session:
    """lineed running child.py; keys go in with send(), the child's replies
    are awaited with expect()."""

    def __init__(self, style="vi", env=None, args=None, program=None, cols=80, rows=24, tmp=None, pre=None,
                 launcher=None):
        self.tmp = tmp or tempfile.mkdtemp(prefix="lineed_test_")
        self.own_tmp = tmp is None
        e = {k: v for k, v in os.environ.items() if k not in ("VISUAL", "EDITOR", "S_LINEEDITOR", "COLUMNS",
                                                              "S_CLHISTFILE", "S_CLNOHIST", "S_CLHISTSIZE")}
        e["HOME"] = self.tmp
        e["TERM"] = "xterm"
        if style:
            e["S_LINEEDITOR"] = style
        if env:
            for k, v in env.items():
                if v is None:
                    e.pop(k, None)
                else:
                    e[k] = v
        cmd = program if program is not None else [PY, CHILD]
        argv = (launcher or []) + [lineed_path()] + (args or []) + cmd  # launcher: a command lineed runs under
        if pre:  # shell commands run on the user's terminal first
            import shlex
            argv = ["/bin/sh", "-c", pre + "; exec " + " ".join(shlex.quote(a) for a in argv)]
        self.p = pexpect.spawn(argv[0], argv[1:], env=e, cwd=self.tmp, dimensions=(rows, cols), timeout=T)
        self.hist = os.path.join(self.tmp, "." + os.path.basename(cmd[0]) + "_history") if cmd else None

    def send(self, s):
        self.p.send(s)

    def expect(self, pattern):
        """Waits for a literal text (bytes or str) in the output."""
        if isinstance(pattern, str):
            pattern = pattern.encode()
        self.p.expect_exact(pattern)
        return self.p.before

    def prompt(self):
        self.expect("> ")

    def line(self, keys, echo):
        """Types keys (at a prompt) and waits for the child's echo:[...]."""
        self.send(keys)
        self.expect("echo:[" + echo + "]")
        self.prompt()

    def close(self):
        try:
            if self.p.isalive():
                self.p.sendline("exit")
                self.p.expect(pexpect.EOF, timeout=T)
        except Exception:
            pass
        self.p.close(force=True)
        if self.own_tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)


ESC = "\x1b"


def ctrl(c):
    return chr(ord(c.upper()) & 0x1f)


def run_tests(tests):
    """Runs the test functions, reports like a test runner, exits 1 on failure."""
    failed = 0
    for t in tests:
        try:
            t()
            print("ok   %s" % t.__name__)
        except Exception as exc:  # report and go on
            failed += 1
            print("FAIL %s: %r" % (t.__name__, exc))
            import traceback
            traceback.print_exc()
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    sys.exit(1 if failed else 0)
