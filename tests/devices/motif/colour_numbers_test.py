"""Colour numbers in the window, as a user sees them on a screenshot: a
colour table of colours 1 to 8 (filled boxes and thick lines) drawn by the
graphics library and by the traditional routines shows the same colours,
the first eight line colours of the window's standard colour scheme."""
import atexit
import shutil
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import Xvfb, program_pid  # noqa: E402
from window_session import Session, Frame, canvas, FRAME  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devlib import BUILD, Checks  # noqa: E402

# The line, text and polygon colours 1 to 8 of the scheme "Standard".
S16 = ["#000000", "#005FBE", "#BE005F", "#00BE00", "#FF8000", "#0080FF", "#804000", "#C00000"]
WANT = [tuple(int(h[i:i + 2], 16) for i in (1, 3, 5)) for h in S16]
TABLE = ('plot(c(0, 8), c(0, 10), type = "n", axes = F, xlab = "", ylab = "")\n'
         'for(k in 1:8) {\n'
         '  polygon(c(k - 1, k - 0.2, k - 0.2, k - 1), c(6.5, 6.5, 9.5, 9.5), col = k)\n'
         '  lines(c(k - 0.6, k - 0.6), c(3.5, 5.5), col = k, lwd = 5)\n'
         '}\n')

c = Checks()
x = Xvfb()
shots = os.environ.get("MOTIF_SHOTS")
try:
    for legacy in (False, True):
        mode = "traditional" if legacy else "library"
        work = tempfile.mkdtemp(prefix="vorel-colours-")
        atexit.register(shutil.rmtree, work, True)
        os.mkdir(os.path.join(work, ".Data"))
        env = dict(os.environ, DISPLAY=x.display, SHOME=os.path.join(BUILD, "shome"), HOME=work)
        s = Session(env, work)
        if legacy:
            s.say("use.legacy.graphics(T)")
        out = s.say('motif("-geometry +0+0")\n' + TABLE + FRAME)
        f = Frame(s.values(out, "FRAME"))
        cid = canvas(x, x.window("Tovan"))
        im = x.settled(cid, program_pid(s.p.pid))
        if shots:
            im.save(os.path.join(shots, "colours-%s.png" % mode))
        boxes = [im.getpixel(tuple(int(round(v)) for v in f.px(k - 0.6, 8))) for k in range(1, 9)]
        c.eq(mode + ": boxes of colours 1 to 8", boxes, WANT)
        lines = [im.getpixel(tuple(int(round(v)) for v in f.px(k - 0.6, 4.5))) for k in range(1, 9)]
        c.eq(mode + ": lines of colours 1 to 8", lines, WANT)
        s.say("dev.off()")
        s.close()
finally:
    x.close()
c.close()
