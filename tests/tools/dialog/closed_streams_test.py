"""pelmoMotif started with a standard descriptor closed: with no input
(`<&-`) it greets and ends at once as at the end of input, with status 0,
instead of reading the X server's connection (which took descriptor 0) as
the engine's frames for ever; with standard error closed it still answers
a frame.  Arguments of every kind pass through to argv untouched."""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from xharness import Xvfb  # noqa: E402

prog = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp(prefix="pelmo-streams-")
x = Xvfb()
failures = []
try:
    for label, close_fd, stdin in (("standard input closed", 0, None), ("standard input at end", None, subprocess.DEVNULL)):
        def pre(fd=close_fd):
            if fd is not None:
                os.close(fd)
        p = subprocess.Popen([prog], env=x.env(), stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             preexec_fn=pre)
        try:
            out, err = p.communicate(timeout=20)
            if (p.returncode, out) != (0, b"S"):
                failures.append("%s: %r %r %r" % (label, p.returncode, out, err[:200]))
        except subprocess.TimeoutExpired:
            p.kill()
            p.communicate()
            failures.append("%s: still running after 20 s" % label)
    # standard error closed: a frame is still answered (argc is 1 + 5 arguments)
    args = ["", "a b", "$(touch PWNED)", "x" * 100000, "-"]
    p = subprocess.Popen([prog] + args, env=x.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         preexec_fn=lambda: os.close(2), cwd=work)
    try:
        cmd = b"argc\n"
        out, _ = p.communicate(b"A" + struct.pack("=i", len(cmd)) + cmd, timeout=20)
        if out != b"S" + struct.pack("=i", 1) + b"6":
            failures.append("standard error closed: %r" % out[:40])
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        failures.append("standard error closed: still running after 20 s")
    if os.path.exists(os.path.join(work, "PWNED")):
        failures.append("an argument was run")
finally:
    x.close()
    __import__("shutil").rmtree(work, ignore_errors=True)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
