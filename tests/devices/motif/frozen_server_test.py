"""The X server of a motif() device stops answering while a plot is open
(SIGSTOP: a frozen server).  A user who simply has not clicked yet is not a
frozen server: locator() waits on a live server for longer than the limit
and takes the click.  Once the server freezes, a plot command, or a
locator() already waiting, ends the window program after the ten seconds
the display has to answer, with status 1 and "Communications error: the X
display does not answer"; the engine says the device died instead of
waiting for ever, dev.off() removes it, and the session goes on."""
import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import BUILD, Checks  # noqa: E402
from xserver import EVENTS, Xvfb, alive, program_pid  # noqa: E402
from window_session import FRAME, Frame, Session, canvas  # noqa: E402

c = Checks()
DIED = "Current graphics device died: remove it with dev.off()"
MESSAGE = "Fatal error : Communications error: the X display does not answer"


def ended(pid, timeout):
    end = time.time() + timeout
    while time.time() < end:
        if not alive(pid):
            return True
        time.sleep(0.05)
    return False


work = tempfile.mkdtemp(prefix="vorel-frozen-")
os.mkdir(os.path.join(work, ".Data"))
a, b = Xvfb(), Xvfb()
stopped = []
s = None
try:
    env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=work, DISPLAY=a.display)
    env.pop("BATCH", None)
    s = Session(env, work)
    out = s.say('motif("-geometry +0+0")\nplot(1:10)\n' + FRAME)
    c.ok("device opened", "rror" not in out and "roblem" not in out, out)
    f = Frame(s.values(out, "FRAME"))
    pid = program_pid(s.p.pid)
    cid = canvas(a, a.window("Tovan"))

    # a slow user: locator() on a live server, twelve seconds without a click
    s.n += 1
    s.send('p <- locator(1)\ncat("LOC", p$x, p$y, "\\n")\ncat("@@%d@@\\n")\n' % s.n)
    a.quiet(pid, EVENTS)
    time.sleep(12)
    c.ok("slow user: the window program still runs", alive(pid))
    px, py = f.px(4, 6)
    a.run("xdotool", "mousemove", "--window", str(cid), str(int(round(px))), str(int(round(py))), "click", "1")
    out = s.wait(30)
    loc = s.values(out, "LOC")
    c.ok("slow user: the click is the answer", abs(loc[0] - 4) < 0.2 and abs(loc[1] - 6) < 0.2, out)

    # the server freezes with the plot open; the next plot command gives up
    os.kill(a.proc.pid, signal.SIGSTOP)
    stopped.append(a)
    start = time.time()
    out = s.say("points(c(2, 3), c(4, 5))\nlines(1:10, 10:1)\nplot(10:1)", timeout=40)
    took = time.time() - start
    c.ok("frozen, drawing: the engine says the device died", DIED in out, out)
    c.ok("frozen, drawing: after the ten seconds, not long after (%.1f s)" % took, 9 <= took < 20, took)
    c.ok("frozen, drawing: the program's message", MESSAGE in out, out)
    c.ok("frozen, drawing: the window program has ended", ended(pid, 5))
    out = s.say('dev.off()\ncat("cur", dev.cur(), "\\n")')
    c.ok("frozen, drawing: dev.off() removes it", "cur 1" in out and "roblem" not in out, out)

    # a locator waiting for a click when the server freezes
    out = s.say('motif("-display %s")\nplot(1:3)' % b.display)
    c.ok("a new device on another display", "rror" not in out and "roblem" not in out, out)
    pid = program_pid(s.p.pid)
    s.n += 1
    s.send('p <- locator(1)\ncat("LOC", length(p$x), "\\n")\ncat("@@%d@@\\n")\n' % s.n)
    b.quiet(pid, EVENTS)
    os.kill(b.proc.pid, signal.SIGSTOP)
    stopped.append(b)
    start = time.time()
    c.ok("frozen, waiting for a click: the window program ends", ended(pid, 25))
    took = time.time() - start
    c.ok("frozen, waiting for a click: after the ten seconds, not long after (%.1f s)" % took, 9 <= took < 16, took)
    out = s.wait(30)
    c.ok("frozen, waiting for a click: the program's message", MESSAGE in out, out)
    out = s.say('dev.off()\ncat("still", 1 + 1, "\\n")')
    c.ok("the session goes on", "still 2" in out, out)
    c.eq("engine status", s.close(), 0)
    s = None
finally:
    for x in stopped:
        os.kill(x.proc.pid, signal.SIGCONT)
    if s is not None:
        s.p.kill()
        s.p.wait()
    a.close()
    b.close()
    shutil.rmtree(work, ignore_errors=True)
c.close()
