"""Brushing observations with a missing or infinite value in vistarMotif:
such an observation has no place in a panel that uses that variable, so it
is neither drawn there nor chosen by a brush there.  Before, it was drawn at
the middle of the panel's axis, as a point the data do not have, and a brush
at the middle chose it."""
import math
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


def scaled(vals, low, high):
    fin = [v for v in vals if math.isfinite(v)]
    m, M = min(fin), max(fin)
    pad = (M - m) * 0.025 or 1
    m, M = m - pad, M + pad
    return [int((high - low) / (M - m) * v + (M * low - m * high) / (M - m)) if math.isfinite(v) else None
            for v in vals]


x = Xvfb()
try:
    d = Device("vistarMotif", env=x.env)
    block = d.start(args("-geometry +0+0"))
    d.diff(identity(0, W, 0, H))
    slot = lambda i: block[i - 1]  # noqa: E731
    v = int(slot(21))
    cw, ch = int(int(slot(20)) * slot(18) / slot(89)), int(slot(21) * slot(18) / slot(89))
    F = int((min(slot(23) - slot(22), slot(25) - slot(24)) - 4 * v - 19) / 1.05)
    G = int(0.05 * F)
    L, R = G + 3 * v + 10, G + 3 * v + 10 + F
    B = int(slot(25)) - 10 - (F + G)
    T = B + F
    # rows 2 and 4 lack a value; the middle of the finite x values (1, 5, 2) is 3
    xs = [1.0, float("nan"), 5.0, 2.0]
    ys = [1.0, float("nan"), 5.0, float("inf")]
    sx, sy = scaled(xs, L + 1, R - 1), scaled(ys, B + 1, T - 1)
    cid = canvas_id(d)
    pid = d.proc.pid

    def move(ux, uy, *extra):
        x.run("xdotool", "mousemove", "--window", str(cid), str(ux), str(H - uy), *extra)
        x.quiet(pid)

    d.simple("E")
    d.op("b")
    d.long(len(xs), 2)
    d.floats(xs + ys)
    d.long(0, 0)
    labels(d, ["x", "y"])
    labels(d, ["r%d" % i for i in range(1, 5)])
    d.long(*([0] * len(xs)))
    im = x.settled(cid, pid, calls=PAUSE | EVENTS)
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "brush_missing.png"))
    ink = sorted((i, H - j) for i in range(L + 1, R) for j in range(H - T + 1, H - B) if im.getpixel((i, j)) != BG)
    c.eq("only the complete rows are drawn, at their places", ink, sorted([(sx[0], sy[0]), (sx[2], sy[2])]))

    # a button-1 drag at the middle of the panel, where the incomplete rows were drawn, chooses nothing;
    # then one at row 1 chooses it
    mid = ((L + R) // 2, (B + T) // 2)
    move(*mid, "mousedown", "1")
    move(*mid, "mouseup", "1")
    move(sx[0], sy[0], "mousedown", "1")
    move(sx[0], sy[0], "mouseup", "1")
    R2 = int(slot(23)) - ch // 8
    W2 = R2 - 7 * cw - ch // 8
    qx, qy = (W2 + R2) // 2, int(slot(25)) - 10 * ch - ch // 2
    move(qx, qy, "mousedown", "1")
    move(qx, qy, "mouseup", "1")
    c.eq("answer byte", d.byte(), "b")
    k = d.read_long()
    c.eq("the rows chosen", list(struct.unpack("=%dq" % k, d.read(8 * k))) if k else [], [1])
    d.finish()
finally:
    x.close()
c.close()
