"""The graphics library from the prompt into the window program, as a new
user would: the marks of plot(1:10), a bar plot, a pie with a legend and
symbols stand at the pixels that par("usr"), par("plt") and par("fig")
predict on a screenshot of the canvas, and locator() returns the points
clicked on it, on a log-x plot as data values."""
import atexit
import shutil
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import Xvfb, program_pid, EVENTS  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devlib import BUILD, Checks  # noqa: E402

from window_session import W, H, Session, FRAME, Frame, pixel, canvas  # noqa: E402

BG = (253, 253, 253)  # the canvas of the scheme "Standard"
c = Checks()


x = Xvfb()
shots = os.environ.get("MOTIF_SHOTS")
try:
    work = tempfile.mkdtemp(prefix="vorel-grzwin-")
    atexit.register(shutil.rmtree, work, True)
    os.mkdir(os.path.join(work, ".Data"))
    env = dict(os.environ, DISPLAY=x.display, SHOME=os.path.join(BUILD, "shome"), HOME=work)
    s = Session(env, work)

    # ---- plot(1:10): ten marks where usr and plt put them, nothing else inside the plot ----
    out = s.say('motif("-geometry +0+0")\nplot(1:10)\n' + FRAME)
    f = Frame(s.values(out, "FRAME"))
    cid = canvas(x, x.window("Tovan"))
    pid = program_pid(s.p.pid)
    im = x.settled(cid, pid)
    if shots:
        im.save(os.path.join(shots, "plot10.png"))
    c.eq("canvas size", im.size, (W, H))
    want = [f.px(i, i) for i in range(1, 11)]
    for i, (px, py) in enumerate(want, 1):
        ink = [(a, b) for b in range(int(py) - 8, int(py) + 9) for a in range(int(px) - 8, int(px) + 9)
               if im.getpixel((a, b)) != BG]
        ok = bool(ink)
        if ok:
            cx = (min(a for a, _ in ink) + max(a for a, _ in ink)) / 2
            cy = (min(b for _, b in ink) + max(b for _, b in ink)) / 2
            ok = abs(cx - px) <= 2 and abs(cy - py) <= 2  # a glyph's ink is centred to a pixel or two
        c.ok("mark %d centred at (%.1f, %.1f)" % (i, px, py), ok, ink[:4])
    x0, y0 = f.px(f.usr[0], f.usr[3])
    x1, y1 = f.px(f.usr[1], f.usr[2])
    stray = [(a, b) for b in range(int(y0) + 3, int(y1) - 2) for a in range(int(x0) + 3, int(x1) - 2)
             if im.getpixel((a, b)) != BG and min(abs(a - p) + abs(b - q) for p, q in want) > 16]
    c.eq("no ink inside the plot but the marks", stray[:5], [])

    # ---- locator(3) answered by three clicks ----
    pts = [(2.5, 3.5), (5, 7), (9, 2)]
    s.n += 1
    s.send('p <- locator(3)\ncat("LOC", p$x, p$y, "\\n")\ncat("@@%d@@\\n")\n' % s.n)
    x.quiet(pid, EVENTS)  # the locator waits for the clicks
    for u, v in pts:
        px, py = f.px(u, v)
        x.run("xdotool", "mousemove", "--window", str(cid), str(int(round(px))), str(int(round(py))), "click", "1")
    out = s.wait()
    loc = s.values(out, "LOC")
    ux, uy = f.inch()
    tol = 1.5 * (f.usr[1] - f.usr[0]) / ((f.plt[1] - f.plt[0]) * W)  # a pixel and a half
    got = list(zip(loc[0:3], loc[3:6]))
    c.ok("locator(3) returns the three points", len(loc) == 6 and all(
        abs(a - u) <= tol and abs(b - v) <= tol for (a, b), (u, v) in zip(got, pts)), (got, pts))

    # ---- on a log-x plot the locator gives data values ----
    out = s.say('plot(c(1, 10, 100), c(1, 2, 3), log = "x")\n' + FRAME)
    f = Frame(s.values(out, "FRAME"))
    c.ok("log-x usr in decades", abs(f.usr[0]) < 0.2 and abs(f.usr[1] - 2) < 0.2, f.usr)
    s.n += 1
    s.send('p <- locator(1)\ncat("LOC", p$x, p$y, "\\n")\ncat("@@%d@@\\n")\n' % s.n)
    x.quiet(pid, EVENTS)  # the locator waits for the click
    px, py = f.px(math.log10(10), 2)
    x.run("xdotool", "mousemove", "--window", str(cid), str(int(round(px))), str(int(round(py))), "click", "1")
    loc = s.values(s.wait(), "LOC")
    c.ok("log-x locator returns 10, 2", len(loc) == 2 and abs(loc[0] - 10) < 0.1 and abs(loc[1] - 2) < 0.02, loc)

    # ---- a bar plot, a pie with a legend and symbols, one to a figure ----
    out = s.say('par(mfrow = c(2, 2))\ncat("MID", barplot(c(3, 5, 2), col = c("red", "green", "blue"), density = 0), "\\n")\n'
                + FRAME)
    fb = Frame(s.values(out, "FRAME"))
    mids = s.values(out, "MID")
    c.eq("bar midpoints", [round(m, 4) for m in mids], [0.7, 1.9, 3.1])
    out = s.say('pie(c(1, 1, 2), style = list(col = c("red", "green", "blue"), density = c(0, 0, 0)))\n'
                'legend(-1.55, -0.5, c("a", "b", "c"), fill = 1, col = c("red", "green", "blue"))\n' + FRAME)
    fp = Frame(s.values(out, "FRAME"))
    out = s.say('symbols(c(1, 2, 3), c(1, 3, 2), squares = c(1, 2, 3), inches = 0.5, bg = "blue")\n' + FRAME)
    fs = Frame(s.values(out, "FRAME"))
    im = x.settled(cid, pid)
    if shots:
        im.save(os.path.join(shots, "plottypes.png"))
    R, G, B = (255, 0, 0), (0, 255, 0), (0, 0, 255)
    BG = im.getpixel((2, 2))  # a new page is cleared in the library's background colour
    for m, h, col in zip(mids, (3, 5, 2), (R, G, B)):
        c.eq("bar at %g: middle" % m, pixel(im, fb.px(m, h / 2)), col)
        c.eq("bar at %g: inside its top corners" % m, [pixel(im, fb.px(m + d, h - 0.15)) for d in (-0.44, 0.44)],
             [col, col])
        c.eq("bar at %g: clear beside and above" % m, [pixel(im, fb.px(m + d, h / 2)) for d in (-0.6, 0.6)]
             + [pixel(im, fb.px(m, h + 0.15))], [BG] * 3)
    # slices 0-90, 90-180 and 180-360 degrees, each moved out by a tenth of the radius 0.75 * pin / 2
    r = 0.75 * min(fp.pin) / 2
    for mid, col in ((45, R), (135, G), (270, B)):
        a = math.radians(mid)
        c.eq("slice at %d degrees" % mid, pixel(im, fp.px(0.6 * r * math.cos(a), 0.6 * r * math.sin(a))), col)
        c.eq("outside the slice at %d degrees" % mid,
             pixel(im, fp.px(1.25 * r * math.cos(a), 1.25 * r * math.sin(a))), BG)
    c.eq("the gap between moved-out slices", pixel(im, fp.px(0, 0.5 * r)), BG)
    # the legend's solid boxes in its entry colours, top to bottom, left of the pie
    lx0, ly0 = fp.px(-1.55, -0.5)
    lx1, ly1 = fp.px(-0.8, -0.936)
    rows = {}
    for b in range(int(ly0), int(ly1)):
        for a in range(int(lx0), int(lx1)):
            p = im.getpixel((a, b))
            if p in (R, G, B):
                rows.setdefault(p, []).append(b)
    c.ok("legend boxes red, green, blue from the top", len(rows) == 3 and
         sum(rows[R]) / len(rows[R]) < sum(rows[G]) / len(rows[G]) < sum(rows[B]) / len(rows[B]), rows.keys())
    # squares with sides 1/3, 2/3 and 1 of half an inch, filled in blue
    ix, iy = fs.inch()
    for (u, v), side in zip(((1, 1), (2, 3), (3, 2)), (1 / 6, 1 / 3, 0.5)):
        hx, hy = side / 2 * ix, side / 2 * iy
        inside = [pixel(im, fs.px(u + a * hx, v + b * hy)) for a, b in ((0, 0), (-.8, -.8), (.8, .8), (-.8, .8))]
        outside = [pixel(im, fs.px(u + a * hx, v + b * hy)) for a, b in ((-1.4, 0), (1.4, 0), (0, 1.4), (0, -1.4))]
        c.eq("square at %g, %g filled" % (u, v), inside, [B] * 4)
        c.eq("square at %g, %g ends at its side" % (u, v), outside, [BG] * 4)
    status = s.close()
    c.eq("engine status", status, 0)
finally:
    x.close()
c.close()
