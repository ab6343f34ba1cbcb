"""Short polylines that follow one another at once (the engine plotting a
line a call) draw what the same commands draw one at a time with pauses
between them: the program keeps the lines of a polyline command pending
while the next command is another polyline, and sends them before anything
else draws, changes a drawing context or waits.

1. 600 two-point lines sent back to back are the segments the server draws
   itself (python-xlib) in a window of the same size.
2. A scene of lines in several line types, widths and colours, exclusive-or
   lines, a filled polygon over earlier lines and lines over it, points,
   a line with a repeated point and a line leaving the clip box, sent back
   to back, is pixel for pixel the same scene sent a command at a time with
   a pause after each (every command then finds the program waiting and its
   drawing sent); the redraw from the display list gives it again, and the
   display lists of the two pages hold the same entries.
3. A command and the bytes that follow it in one write are read together:
   a pointer query sent with its kind in one write ("qw") is answered with
   the point clicked."""
import os
import random
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import Device, Checks, identity  # noqa: E402
from xserver import Xvfb, EVENTS  # noqa: E402
from brush_test_lib import hook  # noqa: E402
from Xlib import display  # noqa: E402

c = Checks()
W, H = 800, 632
BG, LINE = 0xFDFDFD, 0x005FBE  # background and colour 2 of "Standard"


def pixel(u, v):
    """Device pixel of a point in user units (the identity transform, 128/128 scales)."""
    return int(u + 0.5), H - int(v + 0.5)


def xy_bytes(op, xs, ys):
    return op.encode() + struct.pack("=q", len(xs)) + struct.pack("=%df" % len(xs), *xs) + \
        struct.pack("=%df" % len(ys), *ys)


def diff_bytes(pairs):
    flat = [float(v) for p in pairs for v in p]
    return b"D" + struct.pack("=q", len(flat)) + struct.pack("=%df" % len(flat), *flat)


def scene():
    """The mixed scene: a list of (request bytes, answer length)."""
    rng = random.Random(111)
    cmds = []

    def lines(k, lo=(0, 0), hi=(799, 631)):
        for _ in range(k):
            xs = [float(rng.randint(lo[0], hi[0])) for _ in range(2)]
            ys = [float(rng.randint(lo[1], hi[1])) for _ in range(2)]
            cmds.append((xy_bytes("L", xs, ys), 9))

    def pars(*pairs):
        cmds.append((diff_bytes(pairs), 1))

    pars((10, 2), (8, 1), (9, 1))
    lines(80)
    for lty in range(2, 9):
        pars((8, lty))
        lines(15)
    pars((8, 1), (9, 3))
    lines(20)
    pars((9, 1), (10, 3))
    lines(20, (100, 100), (500, 400))
    pars((10, 4))
    cmds.append((xy_bytes("G", [150.0, 450.0, 300.0], [150.0, 180.0, 380.0]), 9))  # over earlier lines
    pars((10, 5))
    lines(30, (120, 120), (480, 400))  # over the polygon
    pars((10, -2))  # exclusive-or
    lines(40, (0, 0), (400, 300))
    cmds.append((xy_bytes("L", [10.0, 390.0], [10.0, 290.0]), 9))
    cmds.append((xy_bytes("L", [10.0, 390.0], [10.0, 290.0]), 9))  # the same line again: erased
    pars((10, 2))
    cmds.append((xy_bytes("P", [float(rng.randint(0, 799)) for _ in range(40)],
                          [float(rng.randint(0, 631)) for _ in range(40)]), 9))
    cmds.append((xy_bytes("L", [600.0, 600.0, 700.0], [500.0, 500.0, 550.0]), 9))  # a repeated point
    cmds.append((xy_bytes("L", [700.0, 900.0], [100.0, 120.0]), 9))  # out of the clip box
    pars((10, 6))
    lines(60)
    return cmds


def answers(dev, cmds):
    want = sum(n for _, n in cmds)
    got = dev.read(want, timeout=60)
    ops, at = [], 0
    for req, n in cmds:
        ops.append(got[at:at + 1] == req[:1])
        at += n
    return len(got) == want and all(ops)


def dump(err):
    return [ln for ln in err.splitlines() if ln.startswith("kind ")]


x = Xvfb("2048x1024x24")
try:
    d = Device("vistarMotif", env=dict(x.env, VOREL_DEVICE_DUMP="1"))
    d.start([float(ord(ch)) for ch in "-geometry +0+0"])
    v = hook(d, 171, [], 2)
    cid = int(v[0]) * 65536 + int(v[1])
    pid = d.proc.pid
    d.diff(identity(0, W, 0, H) + [(10, 2), (8, 1)])
    c.eq("E", d.simple("E"), "E")

    # 1. two-point lines back to back against the server's own segments
    rng = random.Random(7)
    segs, stream, cmds = [], b"", []
    for _ in range(600):
        xs = [float(rng.randint(0, 799)) for _ in range(2)]
        ys = [float(rng.randint(0, 631)) for _ in range(2)]
        if pixel(xs[0], ys[0]) == pixel(xs[1], ys[1]):
            continue
        segs.append(pixel(xs[0], ys[0]) + pixel(xs[1], ys[1]))
        cmds.append((xy_bytes("L", xs, ys), 9))
    d.send(b"".join(r for r, _ in cmds))
    c.ok("the answers of the lines sent back to back", answers(d, cmds))
    dpy = display.Display(x.display)
    screen = dpy.screen()
    win = screen.root.create_window(1100, 0, W, H, 0, screen.root_depth, background_pixel=BG,
                                    override_redirect=True)
    win.map()
    dpy.sync()
    gc = win.create_gc(foreground=LINE, line_width=0)
    win.poly_segment(gc, segs)
    dpy.sync()
    want = x.settled(win.id)
    got = x.settled(cid, pid)
    diff = sum(p != q for p, q in zip(got.getdata(), want.getdata()))
    c.eq("lines sent back to back as the server draws their segments (pixels differing)", diff, 0)
    dpy.close()

    # 2. the mixed scene back to back, then a command at a time
    cmds = scene()
    c.eq("new page", d.simple("E"), "E")
    d.send(b"".join(r for r, _ in cmds))
    c.ok("the answers of the scene sent back to back", answers(d, cmds))
    fast = x.settled(cid, pid)
    c.eq("redraw", d.simple("d"), "d")
    fast_redrawn = x.settled(cid, pid)
    c.eq("new page", d.simple("E"), "E")
    for req, n in cmds:
        d.send(req)
        d.read(n)
        time.sleep(0.006)  # past the program's wait for the next command: it sends its drawing
    slow = x.settled(cid, pid)
    c.eq("redraw", d.simple("d"), "d")
    slow_redrawn = x.settled(cid, pid)
    diff = sum(p != q for p, q in zip(fast.getdata(), slow.getdata()))
    c.eq("the scene back to back as a command at a time (pixels differing)", diff, 0)
    c.ok("the scene is drawn (pixels off the background)",
         sum(p != (0xFD, 0xFD, 0xFD) for p in fast.getdata()) > 5000)
    c.ok("the redraw of the scene sent back to back", fast_redrawn.tobytes() == fast.tobytes())
    c.ok("the redraw of the scene sent a command at a time", slow_redrawn.tobytes() == slow.tobytes())

    # 3. the query and its kind in one write
    d.send(b"qw")
    x.quiet(pid, EVENTS)  # the query waits for a click
    cx, cy = pixel(250, 400)
    x.run("xdotool", "mousemove", "--window", str(cid), str(cx), str(cy), "click", "1")
    c.eq("q answer", d.byte(), "q")
    c.eq("the point clicked", d.read_floats(2), [250.0, 400.0])
    c.eq("its button", d.read_long(), 1)

    rc, err = d.finish()
    c.eq("status", rc, 0)
    lists = dump(err)
    half = len(lists) // 2
    c.ok("both pages' display lists hold the same entries",
         len(lists) == 2 * half and half > len(cmds) // 2 and lists[:half] == lists[half:], len(lists))
finally:
    x.close()
c.close()
