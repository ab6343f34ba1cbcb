"""Graph -> Copy of a window that shows a finished spin(): the copy replays
its own copy of the display list, whose spinning entry takes the view of
the entry it copies.  The copy draws that view once and the program goes on
with the engine's next command.  Before, the replay turned into a new spinning
interaction inside the copy's exposure, waiting for the pointer and for a
"quit" that nothing showed, and the window program and the engine hung."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import BUILD, Checks  # noqa: E402
from xserver import Xvfb, program_pid, PAUSE, EVENTS  # noqa: E402
from window_session import Session, canvas, W, H  # noqa: E402

c = Checks()
BG = (253, 253, 253)
work = tempfile.mkdtemp(prefix="vorel-spincopy-")
os.mkdir(os.path.join(work, ".Data"))
x = Xvfb()
s = None
try:
    env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=work, DISPLAY=x.display)
    env.pop("BATCH", None)
    s = Session(env, work)
    out = s.say('motif("-geometry +0+0")\ncat("slots", get.am(20), get.am(21), "\\n")')
    cw, ch = [int(v) for v in s.values(out, "slots")]
    pid = program_pid(s.p.pid)
    top = x.window("Tovan")
    cid = canvas(x, top)
    s.n += 1
    s.send('spin(cbind(c(1, 5, 2, 4), c(3, 1, 4, 2), c(2, 2, 5, 1)))\ncat("@@%d@@\\n")\n' % s.n)
    x.quiet(pid, PAUSE | EVENTS)
    # "quit": from right - 13 cw to right - 3 cw, from top - 4h to top - 3h (h = 1.5 ch), in device units
    qx, qy = W - 8 * cw, int(3.5 * 1.5 * ch)
    x.run("xdotool", "mousemove", "--window", str(cid), str(qx), str(qy), "mousedown", "1")
    x.quiet(pid)
    x.run("xdotool", "mousemove", "--window", str(cid), str(qx), str(qy), "mouseup", "1")
    out = s.wait(30)
    c.ok("spin ends with quit", "@@%d@@" % s.n in out, out)
    copy = x.menu(top, ["c"], "Tovan : Copy", pid)
    x.quiet(pid, timeout=30)
    out = s.say('plot(1:3)\ncat("next", 1 + 1, "\\n")', timeout=30)
    c.ok("the engine's next command is answered", "next 2" in out, out)
    im = x.settled(copy, pid)
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "spin_copy.png"))
    w, h = im.size
    c.ok("the copy shows the spinning view", sum(im.getpixel((i, j)) != BG for i in range(0, w // 2)
                                                 for j in range(40, h - 60)) > 20)
    c.eq("engine status", s.close(), 0)
    s = None
finally:
    if s is not None:
        s.p.kill()
        s.p.wait()
    x.close()
    shutil.rmtree(work, ignore_errors=True)
c.close()
