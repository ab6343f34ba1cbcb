"""pelmoMotif whose X server stops answering after the start (SIGSTOP: a
frozen server) while a dialog waits for its button: the helper gives up
after the ten seconds the start allows, with status 1 and the start's
message, so the engine sees the end of its replies instead of waiting for
ever.  A user who is simply slow to answer is not a frozen server: a dialog
left unanswered for longer than that still waits, and takes the click."""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from xharness import Helper, Xvfb, check, click, failures, find, tree, window_by_title  # noqa: E402

prog = sys.argv[1]
x = Xvfb()
h = Helper(prog, x)
stopped = False
try:
    assert h.read(1) == b"S"
    h.call("dialog new type form label Frozen buttons 2 Yes No")
    h.call("dialog post")
    win = window_by_title(x, "Frozen")
    h.call("warn -1")
    h.call("dump currdlg")
    yes = find(tree(h.sync_err()), "buttonYes")
    h.call("warn 1")

    # A slow user: twelve seconds without an answer, the helper still waits.
    h.send("dialog getbutton", "B")
    assert h.read(1) == b"X"
    time.sleep(12)
    check("a slow user: the helper still runs", h.proc.poll() is None)
    h.nothing()
    click(x, win, yes)
    check("a slow user: the click is the answer", h.reply() == "Yes")

    # The server freezes while the dialog waits: given up within the limit.
    h.send("dialog getbutton", "B")
    assert h.read(1) == b"X"
    os.kill(x.proc.pid, signal.SIGSTOP)
    stopped = True
    start = time.time()
    try:
        rc = h.wait_exit(timeout=25)
    except Exception:
        rc = None
    took = time.time() - start
    check("frozen server: the helper ends with status 1 (got %r)" % rc, rc == 1)
    check("frozen server: after the ten seconds, not long after (%.1f s)" % took, 9 <= took < 16)
    with h.lock:
        err = list(h.err_lines)
    check("frozen server: the start's message (%r)" % err[-3:],
          "Fatal error : Communications error: the X display does not answer" in err)
    if rc is not None:  # a helper still waiting would hold the read for ever
        check("frozen server: the replies end", os.read(h.out, 100) == b"")
finally:
    if stopped:
        os.kill(x.proc.pid, signal.SIGCONT)
    h.close()
    x.close()
print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
