"""Spinning in vistarMotif under a private Xvfb: "bigger" twice scales the
cloud by 1.21, choosing for x the variable on y is refused, a button held
outside the controls rotates the cloud, "quit" answers 'r'; with VOREL_SPIN_STEPS set the steps drawn are reported
on quitting (what bench/motif counts)."""
import os
import re
import sys
import time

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


x = Xvfb()
try:
    d = Device("vistarMotif", env=dict(x.env, VOREL_SPIN_STEPS="1"))
    block = d.start(args("-geometry +0+0"))
    d.diff(identity(0, W, 0, H))
    cid = canvas_id(d)
    d.simple("E")
    cw, ch = int(block[19]), int(block[20])
    cols = [[0.0, 10.0, 0.0, 0.0], [0.0, 0.0, 10.0, 0.0], [0.0, 0.0, 0.0, 10.0]]
    n = 4
    d.op("r")
    d.long(n, 3)
    d.floats([v for col in cols for v in col])
    labels(d, ["a", "b", "c"])
    d.send(b"p")
    d.long(*([0] * n))
    pid = d.proc.pid
    x.quiet(pid, PAUSE | EVENTS)  # spinning: the loop polls the pointer

    # the scaled cloud: all values together into +-(s * 2^18) * 0.66 around the centre (s, s)
    s = min(W, H) // 2
    lim = int(s * 262144 * 0.66)
    m, M = -0.25, 10.25
    sc = [[int(2 * lim / (M - m) * v + (M * -lim - m * lim) / (M - m)) for v in col] for col in cols]

    def screen(dv):
        return (4096 * (dv >> 12) >> 18) + s

    def on(im, ux, uy):
        return im.getpixel((ux, H - uy)) != BG

    def press(ux, uy, hold=0.0):
        """A button pressed at (ux, uy), seen by the program, held hold seconds more and released."""
        x.run("xdotool", "mousemove", "--window", str(cid), str(ux), str(H - uy), "mousedown", "1")
        x.quiet(pid)
        time.sleep(hold)
        x.run("xdotool", "mouseup", "1")
        x.quiet(pid)

    im = x.settled(cid, pid)
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "spin.png"))
    c.ok("point 2 on the x axis", on(im, screen(sc[0][1]), screen(sc[1][1])), (screen(sc[0][1]), screen(sc[1][1])))

    # "bigger" twice: every scaled value rounded after each 10 percent
    h = 3 * ch // 2
    quit_b = H - 4 * h
    down_b = quit_b - h - 9 * ch
    bigger = (W - 8 * cw, down_b - 3 * h - h // 2)
    for _ in range(2):
        press(*bigger)

    def grow(v):
        import math
        t = v * 1.1
        return int(math.floor(abs(t) + 0.5)) * (1 if t >= 0 else -1)
    big = [[grow(grow(v)) for v in col] for col in sc]
    im2 = x.settled(cid, pid)
    p2 = (screen(big[0][1]), screen(big[1][1]))
    c.ok("bigger twice: point 2 at 1.21 times its offset", on(im2, *p2) and not on(im, *p2), p2)
    c.ok("about 1.21", abs((p2[0] - s) / (screen(sc[0][1]) - s) - 1.21) < 0.02, p2)

    # choosing for x the variable now on y is refused: nothing changes
    smaller_b = down_b - 5 * h - 2
    chooser_t = smaller_b - ch - h - ch
    press(W - 1 - int(2.5 * ch), chooser_t - ch // 2 - ch)
    im3 = x.settled(cid, pid)
    above = (0, 0, W, H - 3 * ch)  # all but the reminder line
    c.ok("x on the y variable refused", list(im3.crop(above).getdata()) == list(im2.crop(above).getdata()))

    # a button held outside the controls rotates
    press(600, 100, hold=1.0)
    im4 = x.settled(cid, pid)
    c.ok("holding a button rotates the cloud", not on(im4, *p2))

    # quit
    press(W - 8 * cw, quit_b + h // 2)
    c.eq("quit answers r", d.byte(), "r")
    last = x.settled(cid, pid)

    # a redraw shows the last view (from the kept matrix: within a pixel of the screen)
    top = x.window("Tovan")
    x.run("xdotool", "windowunmap", "--sync", str(top))
    x.run("xdotool", "windowmap", "--sync", str(top))
    redrawn = x.settled(cid, pid)

    def ink(im):
        return {(i, j) for j in range(0, H - 3 * ch) for i in range(0, 640) if im.getpixel((i, j)) != BG}
    a, b = ink(last), ink(redrawn)
    near = sum(1 for (i, j) in a if any((i + di, j + dj) in b for di in (-1, 0, 1) for dj in (-1, 0, 1)))
    c.ok("redraw shows the last view", a and near >= 0.9 * len(a) and abs(len(a) - len(b)) <= 0.1 * len(a),
         (len(a), len(b), near))
    rc, err = d.finish()
    c.eq("status", rc, 0)
    # one report, of the interactive call only (not of the redraw); the
    # one-second hold took steps
    reports = re.findall(r"spin steps: (\d+) in ([0-9.]+) s\n", err)
    c.ok("the steps reported once", len(reports) == 1 and int(reports[0][0]) >= 2 and float(reports[0][1]) > 0,
         reports)
finally:
    x.close()
c.close()
