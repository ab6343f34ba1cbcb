"""printgraph of the window: a page with hatched fills (the lines of a
fill reach the window program in segments commands of thousands) written
to a file through the program's PostScript writer, read by ghostscript
and compared with the window.  The window's writer had no procedures,
fonts or page region, as nothing sent them: every printgraph and print of
the window failed with "Illegal imageable region: 0 0 0 0" and wrote no
file."""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import Xvfb, program_pid  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devlib import BUILD, Checks  # noqa: E402

from window_session import Session, FRAME, Frame, canvas  # noqa: E402

BG = (253, 253, 253)  # the canvas of the scheme "Standard"
c = Checks()
x = Xvfb()


def inked(p, bg):
    return sum(abs(a - b) for a, b in zip(p, bg)) > 90


def runs(im, u, v0, v1, bg):
    """Dark runs met going down the column u from v0 to v1: the hatch lines crossed."""
    n, was = 0, False
    for v in range(v0, v1):
        now = inked(im.getpixel((u, v)), bg)
        n += now and not was
        was = now
    return n


def cells(im, box, bg, k=6):
    """The share of inked pixels in k x k cells of the box (left, top, right, bottom)."""
    l, t, r, b = box
    out = []
    for i in range(k):
        for j in range(k):
            u0, u1 = l + (r - l) * i // k, l + (r - l) * (i + 1) // k
            v0, v1 = t + (b - t) * j // k, t + (b - t) * (j + 1) // k
            px = [im.getpixel((u, v)) for v in range(v0 + 1, v1 - 1) for u in range(u0 + 1, u1 - 1)]
            out.append(sum(inked(p, bg) for p in px) / len(px))
    return out


def corr(a, b):
    ma, mb = sum(a) / len(a), sum(b) / len(b)
    sab = sum((p - ma) * (q - mb) for p, q in zip(a, b))
    saa = sum((p - ma) ** 2 for p in a)
    sbb = sum((q - mb) ** 2 for q in b)
    return sab / (saa * sbb) ** 0.5


try:
    work = tempfile.mkdtemp(prefix="vorel-printgraph-")
    atexit.register(shutil.rmtree, work, True)
    os.mkdir(os.path.join(work, ".Data"))
    env = dict(os.environ, DISPLAY=x.display, SHOME=os.path.join(BUILD, "shome"), HOME=work)
    s = Session(env, work)
    # the square's outline bounds the page's ink; a self-crossing outline of
    # 3000 points in its left part (some 40000 segments), a rectangle hatched
    # level at 5 lines an inch in its right part
    out = s.say('motif("-geometry +0+0")\nplot(0:1, 0:1, type = "n", axes = F)\n' + FRAME + '\n'
                'polygon(c(0, 1, 1, 0), c(0, 0, 1, 1), density = 0)\nset.seed(4)\n'
                'polygon(0.02 + 0.5 * runif(3000), 0.02 + 0.96 * runif(3000), density = 20, col = 2, border = F)\n'
                'polygon(c(0.6, 0.95, 0.95, 0.6), c(0.1, 0.1, 0.9, 0.9), density = 5, angle = 0)\n'
                'cat("done\\n")', timeout=60)
    c.ok("drawn", "done" in out and "rror" not in out, out)
    f = Frame(s.values(out, "FRAME"))
    cid = canvas(x, x.window("Tovan"))
    pid = program_pid(s.p.pid)
    win = x.settled(cid, pid, timeout=60)
    ps = os.path.join(work, "page.ps")
    out = s.say('printgraph(file = "%s")' % ps, timeout=60)
    c.ok("printgraph quiet", "rror" not in out and "arning" not in out, out)
    c.ok("the file written", os.path.exists(ps), out)
    png = os.path.join(work, "page.png")
    g = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r200",
                        "-sOutputFile=" + png, ps], capture_output=True, timeout=60)
    c.eq("ghostscript reads the file", (g.returncode, g.stdout + g.stderr), (0, b""))
    paper = Image.open(png).convert("RGB")
    white = (255, 255, 255)

    # the square in each picture: the extent of the ink
    (u0, v0), (u1, v1) = f.px(0, 1), f.px(1, 0)
    wbox = (int(round(u0)), int(round(v0)), int(round(u1)), int(round(v1)))
    ink = [(u, v) for v in range(0, paper.size[1], 2) for u in range(0, paper.size[0], 2)
           if inked(paper.getpixel((u, v)), white)]
    pbox = (min(p[0] for p in ink), min(p[1] for p in ink), max(p[0] for p in ink), max(p[1] for p in ink))
    c.ok("the page keeps the window's shape (%s, %s)" % (wbox, pbox),
         abs((wbox[2] - wbox[0]) / (wbox[3] - wbox[1]) - (pbox[2] - pbox[0]) / (pbox[3] - pbox[1])) < 0.02)

    # the level lines, 0.8 of the plot's height at 5 an inch, and the
    # rectangle's top and bottom
    want = 0.8 / (f.usr[3] - f.usr[2]) * f.pin[1] * 5 + 2
    at = lambda box, a, b: (int(box[0] + (box[2] - box[0]) * a), int(box[1] + (box[3] - box[1]) * b))
    (wu, wv0), (_, wv1) = at(wbox, 0.775, 0.05), at(wbox, 0.775, 0.95)
    (pu, pv0), (_, pv1) = at(pbox, 0.775, 0.05), at(pbox, 0.775, 0.95)
    nw, np = runs(win, wu, wv0, wv1, BG), runs(paper, pu, pv0, pv1, white)
    c.ok("level lines: %d in the window, %d on paper, %.1f due" % (nw, np, want),
         nw == np and abs(nw - want) <= 1)

    # the fill of the self-crossing outline: ink in the same places (the
    # lines on paper are wider), in the window's colour 2 (blue)
    a, b = cells(win, (wbox[0], wbox[1], (wbox[0] + wbox[2]) // 2, wbox[3]), BG), \
        cells(paper, (pbox[0], pbox[1], (pbox[0] + pbox[2]) // 2, pbox[3]), white)
    r = corr(a, b)
    c.ok("the fill's ink cell by cell agrees (correlation %.3f)" % r, r > 0.9, (a, b))
    blue = lambda im, box: sum(1 for v in range(box[1], box[3], 3) for u in range(box[0], (box[0] + box[2]) // 2, 3)
                               if im.getpixel((u, v))[2] > im.getpixel((u, v))[0] + 60)
    c.ok("blue ink in both", blue(win, wbox) > 100 and blue(paper, pbox) > 100)
    c.eq("engine status", s.close(), 0)
finally:
    x.close()
c.close()
