"""Brushing in vistarMotif under a private Xvfb: the matrix of two variables
is one panel with the label list to its right; a button-1 drag highlights the
points under the brush and "quit" answers their rows in ascending order; a
0 x 0 brush takes the nearest point within 16 units; a brush moved away
leaves the panel as it was; a one-row list has a full thumb."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import Device, Checks, identity  # noqa: E402
from xserver import Xvfb, PAUSE, EVENTS  # noqa: E402
from brush_test_lib import canvas_id, labels  # noqa: E402

c = Checks()
W, H = 800, 632
BG = (253, 253, 253)


def args(text):
    return [float(ord(ch)) for ch in text]


def brush(d, cols, rowlabels, hist=0, spin=0):
    n = len(cols[0])
    d.simple("E")
    d.op("b")
    d.long(n, len(cols))
    d.floats([v for col in cols for v in col])
    d.long(hist, spin)
    labels(d, ["v%d" % k for k in range(len(cols))])
    labels(d, rowlabels)
    d.long(*([0] * n))


def answer(d):
    c.eq("answer byte", d.byte(), "b")
    k = d.read_long()
    return list(struct.unpack("=%dq" % k, d.read(8 * k))) if k else []


def scaled(vals, low, high):
    m, M = min(vals), max(vals)
    pad = (M - m) * 0.025 or 1
    m, M = m - pad, M + pad
    return [int((high - low) / (M - m) * v + (M * low - m * high) / (M - m)) for v in vals]


x = Xvfb()
try:
    d = Device("vistarMotif", env=x.env)
    block = d.start(args("-geometry +0+0"))
    top = x.window("Tovan")
    d.diff(identity(0, W, 0, H))
    slot = lambda i: block[i - 1]  # noqa: E731
    v = int(slot(21))
    cw, ch = int(int(slot(20)) * slot(18) / slot(89)), int(slot(21) * slot(18) / slot(89))
    F = int((min(slot(23) - slot(22), slot(25) - slot(24)) - 4 * v - 19) / 1.05)
    G = int(0.05 * F)
    L, R = G + 3 * v + 10, G + 3 * v + 10 + F
    B = int(slot(25)) - 10 - (F + G)
    T = B + F
    xs = [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]
    ys = [1.0, 5.0, 2.0, 6.0, 3.0, 4.0]
    sx, sy = scaled(xs, L + 1, R - 1), scaled(ys, B + 1, T - 1)

    def pix(ux, uy):
        return ux, H - uy

    def move(ux, uy, *extra):
        """The pointer moved to (ux, uy) (and extra done there), as the program has seen it."""
        x.run("xdotool", "mousemove", "--window", str(cid), str(ux), str(H - uy), *extra)
        x.quiet(pid)

    def shot():
        """The canvas once the brushing loop is running and has drawn all it was shown."""
        return x.settled(cid, pid, calls=PAUSE | EVENTS)

    def click(ux, uy):
        move(ux, uy, "mousedown", "1")
        move(ux, uy, "mouseup", "1")

    cid = canvas_id(d)
    pid = d.proc.pid
    d.simple("E")
    R2 = int(slot(23)) - ch // 8
    W2 = R2 - 7 * cw - ch // 8
    T2 = int(slot(25))

    # ---- two variables: one panel, the label list to its right ----
    brush(d, [xs, ys], ["r%d" % i for i in range(1, 7)])
    im = shot()
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "brush.png"))
    mid = (B + T) // 2
    c.ok("panel frame left, right", im.getpixel(pix(L, mid)) != BG and im.getpixel(pix(R, mid)) != BG)
    c.ok("label list from the panel's right edge, 10 characters wide",
         [im.getpixel(pix(R + k, mid)) != BG for k in (1, 2)] == [True, False]
         and [im.getpixel(pix(R + 1 + 10 * cw + k, mid)) != BG for k in (0, 1)] == [True, False])
    c.ok("no second panel above", all(im.getpixel(pix(L + 5 + i, T + 5)) == BG for i in range(F - 10)))
    c.ok("points plain", all(im.getpixel(pix(a, b)) != BG for a, b in zip(sx, sy)))
    panel = im.crop((L + 1, H - T + 1, R, H - B))

    # ---- a brush moved in and out of the panel leaves it as it was ----
    move((L + R) // 2 + 3, (B + T) // 2 + 3)
    move(R + 20, T + 5)
    again = shot().crop((L + 1, H - T + 1, R, H - B))
    c.ok("brush drawn twice leaves the panel unchanged", list(again.getdata()) == list(panel.getdata()))

    # ---- drag with button 1 over rows 5 then 2; quit ----
    move(sx[4], sy[4], "mousedown", "1")
    move(sx[1], sy[1])
    move(sx[1], sy[1], "mouseup", "1")
    im = shot()
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "brushed.png"))
    c.ok("highlighted points are squares", all(im.getpixel(pix(sx[i] + 1, sy[i] + 1)) != BG for i in (1, 4)))
    c.ok("others stay single pixels", all(im.getpixel(pix(sx[i] + 1, sy[i] + 1)) == BG for i in (0, 2, 3, 5)))
    click((W2 + R2) // 2, T2 - 10 * ch - ch // 2)
    c.eq("rows under the drag, ascending", answer(d), [2, 5])

    # ---- a redraw replays the entry: the final symbols, without waiting ----
    top = x.window("Tovan")
    x.run("xdotool", "windowunmap", "--sync", str(top))
    x.run("xdotool", "windowmap", "--sync", str(top))
    im = x.settled(cid, pid)
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "redrawn.png"))
    c.ok("redraw shows the highlighted rows", all(im.getpixel(pix(sx[i] + 1, sy[i] + 1)) != BG for i in (1, 4))
         and all(im.getpixel(pix(sx[i] + 1, sy[i] + 1)) == BG for i in (0, 2, 3, 5)))

    # ---- histograms: a button over a bin takes the rows in it ----
    brush(d, [xs, ys], ["r%d" % i for i in range(1, 7)], hist=1)
    x.quiet(pid, PAUSE | EVENTS)
    F3 = int((min(slot(23) - slot(22), slot(25) - slot(24)) - 4 * v - 19) / (2 * 1.05))
    G3 = int(0.05 * F3)
    L3, R3 = G3 + 3 * v + 10, G3 + 3 * v + 10 + F3
    B3 = int(slot(25)) - 10 - 2 * (F3 + G3)
    hx = scaled(xs, L3 + 1, R3 - 1)
    click(hx[2], B3 + F3 // 2 + 3)
    click((W2 + R2) // 2, T2 - 10 * ch - ch // 2)
    c.eq("the bin of row 3", answer(d), [3])

    # ---- a 0 x 0 brush: the nearest point within 16 units, or none ----
    brush(d, [xs, ys], ["r%d" % i for i in range(1, 7)])
    x.quiet(pid, PAUSE | EVENTS)
    e = ch // 8
    m_top = T2 - 13 * ch
    lab_top = m_top - 4 * ch - ch
    bs_top = lab_top - 4 * ch - ch
    bcx, bcy = (R2 - max(11 * cw, 15) + R2) // 2, (bs_top - 45 + bs_top) // 2
    move(bcx, bcy, "mousedown", "1")
    move(bcx, bcy, "mouseup", "1")
    click(sx[2] + 10, sy[2] - 12)   # 12 units from row 3: taken
    click(sx[3] + 17, sy[3])        # 17 units from row 4 (and farther from the rest): none
    click((W2 + R2) // 2, T2 - 10 * ch - ch // 2)
    c.eq("0 x 0 brush", answer(d), [3])

    # ---- three variables with the spinning view: brushing a plotted point there ----
    zs = [3.0, 1.0, 4.0, 1.0, 5.0, 9.0]
    brush(d, [xs, ys, zs], ["r%d" % i for i in range(1, 7)], spin=1)
    im = shot()
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "brushspin.png"))
    w = int(slot(20))
    vl, vr, vb, vt = L3 + F3 + G3, L3 + F3 + G3 + F3 + 11 * w, B3 + F3 + G3, B3 + F3 + G3 + F3
    vs = min(vr - vl, vt - vb) // 2
    lim = int(vs * 262144 * 0.66)
    allv = xs + ys + zs
    scv = scaled(allv, -lim, lim)
    at = ((4096 * (scv[5] >> 12) >> 18) + vl + vs, (4096 * (scv[6 + 5] >> 12) >> 18) + vb + vs)
    c.ok("row 6 plotted in the view", im.getpixel(pix(*at)) != BG, at)
    click(*at)
    click((W2 + R2) // 2, T2 - 10 * ch - ch // 2)
    c.eq("row 6 brushed in the spinning view", answer(d), [6])

    # ---- one row: the list's thumb fills the slider ----
    brush(d, [[1.0], [2.0]], ["only"])
    im = shot()
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "brush1.png"))
    sl_l, sl_b, sl_t = R + 1 + 10 * cw - e - (cw + e), B + e, T - e
    col = [im.getpixel(pix(sl_l + 1, yy)) != BG for yy in range(sl_b + 1, sl_t)]
    c.ok("full thumb for one row", all(col), col.count(False))
    click((W2 + R2) // 2, T2 - 10 * ch - ch // 2)
    c.eq("nothing chosen", answer(d), [])
    rc, err = d.finish()
    c.eq("status", rc, 0)
finally:
    x.close()
c.close()
