"""Labels beyond ASCII in vistarMotif's window: the window's fonts are
single-byte Latin-1 fonts, so a UTF-8 label must be drawn as its Latin-1
characters.  Each label is drawn twice under a private Xvfb, once as UTF-8
and once as the Latin-1 bytes the font shows directly, and the two pictures
must agree pixel for pixel; a character beyond Latin-1 is drawn as '?'."""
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


def text(dev, x, y, b, adj=0.0):
    dev.op("T")
    dev.long(len(b))
    dev.floats([x, y, adj])
    dev.send(b)
    c.eq("text echo", dev.byte(), "T")
    dev.read_floats(2)


# (UTF-8 label, the same label as the font's own single bytes)
CASES = [
    ("é".encode(), b"\xe9"),
    ("Größe über".encode(), "Größe über".encode("latin-1")),
    ("a☃b".encode(), b"a?b"),       # beyond Latin-1: '?'
    (b"x\xe9y", b"x\xe9y"),         # not UTF-8: a Latin-1 byte stays itself
]
ROW = 60  # device units between two drawings


def band(im, y):
    """The strip of the canvas holding the label drawn at device height y."""
    top = H - y - 25
    return im.crop((40, top, 400, top + 40))


x = Xvfb()
try:
    d = Device("vistarMotif", env=x.env)
    d.start([float(ord(ch)) for ch in "-geometry +0+0"])
    x.window("Tovan")
    cid = canvas_id(d)
    d.diff(identity(0, W, 0, H) + [(10, 1)])
    d.simple("E")
    for i, (utf, lat) in enumerate(CASES):
        text(d, 50, H - 40 - 2 * i * ROW, utf)
        text(d, 50, H - 40 - (2 * i + 1) * ROW, lat)
    im = x.settled(cid, d.proc.pid)
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "latin1.png"))
    for i, (utf, lat) in enumerate(CASES):
        a, b = band(im, H - 40 - 2 * i * ROW), band(im, H - 40 - (2 * i + 1) * ROW)
        c.ok("label %r drawn" % utf, any(p != BG for p in a.getdata()))
        c.ok("label %r drawn as %r" % (utf, lat), a.tobytes() == b.tobytes())
    d.finish()
finally:
    x.close()
c.close()
