"""pelmoMotif whose X server goes away (the user logs out, an ssh display is
lost), idle and while a dialog waits for its button: the helper ends at once
with status 1 (a fatal error), neither waiting nor spinning, so the engine
sees the end of its replies; one that never answers at start is given up
after ten seconds."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from xharness import Helper, Xvfb, check, failures, silent_display, window_by_title  # noqa: E402

prog = sys.argv[1]


for waiting in (False, True):
    x = Xvfb()
    h = Helper(prog, x)
    try:
        assert h.read(1) == b"S"
        h.call("dialog new type form label Gone buttons 2 Yes No")
        h.call("dialog post")
        window_by_title(x, "Gone")
        if waiting:
            h.send("dialog getbutton", "B")
            assert h.read(1) == b"X"
        x.close()
        start = time.time()
        try:
            rc = h.wait_exit(timeout=10)
        except Exception:
            rc = None
        what = "waiting for a button" if waiting else "idle"
        check("%s: the helper ends with status 1 (got %r)" % (what, rc), rc == 1)
        check("%s: at once (%.1f s)" % (what, time.time() - start), time.time() - start < 5)
        # its reply stream ends: the engine reads end of file
        check("%s: the replies end" % what, os.read(h.out, 100) == b"")
    finally:
        h.close()
# A display that takes the connection and never answers (a frozen server):
# the helper gives up after ten seconds with status 1 and no greeting, so the
# engine's start reports that the process could not start.
silent, n = silent_display()
start = time.time()
try:
    r = subprocess.run([prog, "-display", "localhost:%d" % n], stdin=subprocess.PIPE, capture_output=True,
                       timeout=30)
    check("a display that does not answer: status 1, no greeting (%r)" % r, r.returncode == 1 and r.stdout == b"")
    check("a display that does not answer: the reason on standard error",
          b"the X display does not answer" in r.stderr)
    check("a display that does not answer: given up within 18 s", time.time() - start < 18)
except subprocess.TimeoutExpired:
    check("a display that does not answer: still waiting after 30 s", False)
finally:
    silent.close()
print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
