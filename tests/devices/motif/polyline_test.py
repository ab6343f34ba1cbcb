"""vistarMotif draws a long polyline as the X server draws the same segments
itself: runs of points longer than the program's batches, repeated points
and segments cut by the clip box; the redraw from the display list gives the
same picture, and drawing after a partial exposure is not clipped to the
exposed part."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import Device, Checks, identity  # noqa: E402
from xserver import Xvfb  # noqa: E402
from Xlib import X, display  # noqa: E402

c = Checks()
W, H = 800, 632
BG, LINE, POLY = 0xFDFDFD, 0x005FBE, 0xBE005F  # background, colours 2 and 3 of "Standard"


def hook(dev, code, x, m):
    dev.op("h")
    dev.long(code, len(x))
    dev.floats(x)
    dev.long(m)
    dev.floats([0.0] * m)
    assert dev.byte() == "h"
    dev.read_floats(dev.read_long())
    return dev.read_floats(dev.read_long())


def pixel(u, v):
    """Device pixel of a point in user units (the identity transform, 128/128 scales)."""
    return int(u + 0.5), H - int(v + 0.5)


# A random walk of 6000 points on a quarter-unit grid, every 400th point
# repeated, with an excursion out of the box at x < 0 on the way.
rng = random.Random(73)
xs, ys = [400.0], [300.0]
for i in range(6000):
    if i == 3000:
        for u, v in ((100, 50), (-100, 50), (-100, 60), (100, 60)):
            xs.append(float(u)), ys.append(float(v))
    if i % 400 == 399:
        xs.append(xs[-1]), ys.append(ys[-1])
        continue
    xs.append(min(max(xs[-1] + rng.randint(-160, 160) / 4, 0.0), 799.75))
    ys.append(min(max(ys[-1] + rng.randint(-160, 160) / 4, 0.25), 631.75))

# What the server is asked to draw: each step inside the box a segment (a
# point when both ends fall on one pixel); the excursion cut at x = 0.
segments, points = [], []
for k in range(1, len(xs)):
    a, b = (xs[k - 1], ys[k - 1]), (xs[k], ys[k])
    if a[0] < 0 and b[0] < 0:
        continue
    if a[0] < 0:
        a = (0.0, a[1])
    if b[0] < 0:
        b = (0.0, b[1])
    pa, pb = pixel(*a), pixel(*b)
    if pa == pb:
        points.append(pa)
    else:
        segments.append(pa + pb)

x = Xvfb("2048x1024x24")
try:
    d = Device("vistarMotif", env=x.env)
    d.start([float(ord(ch)) for ch in "-geometry +0+0"])
    v = hook(d, 171, [], 2)
    cid = int(v[0]) * 65536 + int(v[1])
    d.diff(identity(0, W, 0, H) + [(10, 2), (8, 1)])
    c.eq("E", d.simple("E"), "E")
    c.eq("the polyline's echo", d.xy("L", xs, ys), [xs[-1], ys[-1]])
    pid = d.proc.pid

    # the same segments and points drawn by the server into a window of the same size
    dpy = display.Display(x.display)
    screen = dpy.screen()
    win = screen.root.create_window(1100, 0, W, H, 0, screen.root_depth, background_pixel=BG,
                                    override_redirect=True)
    win.map()
    dpy.sync()
    gc = win.create_gc(foreground=LINE, line_width=0)
    for i in range(0, len(segments), 1000):
        win.poly_segment(gc, segments[i:i + 1000])
    win.poly_point(gc, X.CoordModeOrigin, points)
    dpy.sync()
    want = x.settled(win.id)
    got = x.settled(cid, pid)
    c.ok("points repeated and cut", len(points) >= 15 and (100, H - 50, 0, H - 50) in segments, points[:3])
    diff = sum(p != q for p, q in zip(got.getdata(), want.getdata()))
    c.eq("the polyline as the server draws its segments (pixels differing)", diff, 0)

    c.eq("redraw", d.simple("d"), "d")
    again = x.settled(cid, pid)
    c.ok("the display list redraws the same picture", list(again.getdata()) == list(got.getdata()))

    # a window over part of the canvas goes away: that part is redrawn, and
    # the next line is drawn whole
    info = x.run("xwininfo", "-id", str(cid)).stdout.decode()
    ax = int(info.split("Absolute upper-left X:")[1].split()[0])
    ay = int(info.split("Absolute upper-left Y:")[1].split()[0])
    cover = screen.root.create_window(ax + 50, ay + 300, 100, 80, 0, screen.root_depth, background_pixel=0,
                                      override_redirect=True)
    cover.map()
    dpy.sync()
    x.quiet(pid)
    cover.destroy()
    dpy.sync()
    exposed = x.settled(cid, pid)
    c.ok("the exposed part redrawn", list(exposed.getdata()) == list(got.getdata()))
    d.diff([(10, 3)])
    d.xy("L", [10, 790], [20, 20])
    after = x.settled(cid, pid)
    row = [after.getpixel((i, H - 20)) for i in range(10, 791)]
    c.ok("a line after the exposure is not clipped to it", all(p == (0xBE, 0x00, 0x5F) for p in row),
         sum(p != (0xBE, 0x00, 0x5F) for p in row))
    dpy.close()
    rc, err = d.finish()
    c.eq("status", rc, 0)
finally:
    x.close()
c.close()
