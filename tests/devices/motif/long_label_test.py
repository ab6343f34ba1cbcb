"""Labels wider than X's 16-bit coordinates (more than 32767 pixels) in
vistarMotif's window: the part inside the window is drawn in its place, flat
and rotated.  A centred label of 5001 W's and one of 201 W's (wider than the
window too, with a W centred on the same point) must show the same pixels;
before, the long one was drawn far off its place or, rotated, not at all."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import Device, Checks, identity  # noqa: E402
from xserver import Xvfb  # noqa: E402
from brush_test_lib import canvas_id  # noqa: E402

c = Checks()
W, H = 800, 632
BG = (253, 253, 253)


def text(dev, x, y, n, angle):
    dev.diff([(14, angle)])
    b = b"W" * n
    dev.op("T")
    dev.long(len(b))
    dev.floats([x, y, 0.5])
    dev.send(b)
    c.eq("text echo", dev.byte(), "T")
    dev.read_floats(2)


def drawn(im):
    return sum(1 for p in im.getdata() if p != BG)


x = Xvfb()
try:
    d = Device("vistarMotif", env=x.env)
    d.start([float(ord(ch)) for ch in "-geometry +0+0"])
    x.window("Tovan")
    cid = canvas_id(d)
    d.diff(identity(0, W, 0, H) + [(10, 1)])
    d.simple("E")
    # flat: rows around device heights 500 and 300 (pixel rows 132 and 332)
    text(d, 400, 500, 201, 0)
    text(d, 400, 300, 5001, 0)
    im = x.settled(cid, d.proc.pid)
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "long_label.png"))
    short, long_ = im.crop((0, 112, 800, 152)), im.crop((0, 312, 800, 352))
    c.ok("flat: the short label crosses the window", drawn(short) > 500)
    c.ok("flat: the long label in its place", short.tobytes() == long_.tobytes())

    # rotated a quarter turn, on a new page: columns around pixels 150 and 650
    d.simple("E")
    text(d, 150, 316, 201, 90)
    text(d, 650, 316, 5001, 90)
    im = x.settled(cid, d.proc.pid)
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "long_label_rotated.png"))
    short, long_ = im.crop((130, 0, 170, 632)), im.crop((630, 0, 670, 632))
    c.ok("rotated: the short label crosses the window", drawn(short) > 500)
    c.ok("rotated: the long label in its place", short.tobytes() == long_.tobytes())
    d.finish()
finally:
    x.close()
c.close()
