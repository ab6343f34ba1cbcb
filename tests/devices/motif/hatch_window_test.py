"""A hatched fill of a self-crossing outline of 10^5 random points (1.6
million segments) in the window from the prompt: each segment was a round
trip to the window program, about 40 s in all, and an interrupt was lost
while the engine waited for the program (the exchanges ignore it).  The
window program now gets the segments in commands of thousands: the fill is
on the screen at the prompt within seconds, and an interrupt (the interrupt key signals the engine and the window program alike) during a fill of 10^6 points ends it at once, with the session going on in the window.  An interrupt that reaches the
window program alone during its drawing is shown as one, and leaves the
program answering (it is taken between calls of the X library)."""
import atexit
import os
import select
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import Xvfb, program_pid  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devlib import BUILD, Checks  # noqa: E402

from window_session import Session, FRAME, Frame, canvas  # noqa: E402

BG = (253, 253, 253)  # the canvas of the scheme "Standard"
c = Checks()
x = Xvfb()
try:
    work = tempfile.mkdtemp(prefix="vorel-hatchwin-")
    atexit.register(shutil.rmtree, work, True)
    os.mkdir(os.path.join(work, ".Data"))
    env = dict(os.environ, DISPLAY=x.display, SHOME=os.path.join(BUILD, "shome"), HOME=work)
    s = Session(env, work)
    out = s.say('motif("-geometry +0+0")\nset.seed(1)\nxy <- list(x = runif(1e5), y = runif(1e5))\n'
                'plot(0:1, 0:1, type = "n")\n' + FRAME)
    f = Frame(s.values(out, "FRAME"))
    cid = canvas(x, x.window("Tovan"))
    pid = program_pid(s.p.pid)

    t0 = time.time()
    out = s.say('polygon(xy$x, xy$y, density = 20)', timeout=120)
    took = time.time() - t0
    c.ok("the fill within 15 s (%.1f s)" % took, took < 15, out)
    c.ok("no messages", "rror" not in out and "arning" not in out, out)
    im = x.settled(cid, pid, timeout=60)
    # inside the plot the hatching covers about half of the pixels (lines
    # 1/20 inch apart in every direction the random outline crosses)
    (u0, v0), (u1, v1) = f.px(0.1, 0.9), f.px(0.9, 0.1)
    box = [(a, b) for b in range(int(v0), int(v1), 3) for a in range(int(u0), int(u1), 3)]
    ink = sum(1 for p in box if im.getpixel(p) != BG)
    c.ok("the fill is shown at the prompt (%d of %d pixels inked)" % (ink, len(box)), ink > len(box) // 5)

    # an interrupt during a long fill: the call ends, the session goes on in the window
    s.send('set.seed(2)\nplot(0:1, 0:1, type = "n")\npolygon(runif(1e6), runif(1e6), density = 20, border = F)\n')
    time.sleep(2)
    t0 = time.time()
    for p in (s.p.pid, pid):  # the interrupt key reaches the engine and its device program alike
        os.kill(p, signal.SIGINT)
    out = b""
    while b"Interrupt" not in out and time.time() - t0 < 60:
        r, _, _ = select.select([s.p.stdout], [], [], 0.5)
        if r:
            out += os.read(s.p.stdout.fileno(), 65536)
    took = time.time() - t0
    c.ok("interrupt answered within 15 s (%.1f s)" % took, took < 15, out)
    time.sleep(0.5)  # the user types on at the prompt
    out = s.say('cat("after", 1 + 1, "\\n")', timeout=60)
    c.ok("the session goes on", "after 2" in out, out)
    out = s.say('plot(1:10)\ncat("drawn\\n")', timeout=60)
    c.ok("the window goes on", "drawn" in out and "rror" not in out, out)

    # an interrupt that reaches the window program during its drawing (sent
    # to it alone, again and again, as a held-down interrupt key does): the
    # engine takes it as any interrupt ("Interrupt", not a silent end of the
    # call), and the program, which keeps it until it is between calls of
    # the X library, answers every later command (it was left hung when
    # the interrupt came inside the library, with the display locked)
    for r in range(3):
        s.send('plot(0:1, 0:1, type = "n")\npolygon(runif(1e6), runif(1e6), density = 20, border = F)\n'
               'cat("filled\\n")\n')
        time.sleep(0.5)
        t0 = time.time()
        out = b""
        while b"filled" not in out and b"Interrupt" not in out and time.time() - t0 < 30:
            os.kill(pid, signal.SIGINT)
            if select.select([s.p.stdout], [], [], 0.002)[0]:
                out += os.read(s.p.stdout.fileno(), 65536)
        c.ok("round %d: the program's interrupt is shown" % r, out.startswith(b"Interrupt"), out)
        out = s.say('plot(1:10)\ncat("drawn\\n")', timeout=30)
        c.ok("round %d: the window answers after it" % r, "drawn" in out and "rror" not in out, out)
    c.eq("engine status", s.close(), 0)
finally:
    x.close()
c.close()
