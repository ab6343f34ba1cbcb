"""A redraw of vistarMotif's window paints the page's own background: the
page began in the colour scheme's colours, and the colour mode and the
background colour changed afterwards (the newer plotting functions switch to
true colour while they draw).  An exposure (unmap and map) and the redraw
command must show the picture as it was drawn, not a page cleared with the
colours in force at the end."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import Device, Checks, identity  # noqa: E402
from xserver import Xvfb  # noqa: E402
from brush_test_lib import canvas_id  # noqa: E402

c = Checks()
W, H = 800, 632
BG = (0xFD, 0xFD, 0xFD)    # background of the "Standard" scheme
LINE = (0x00, 0x5F, 0xBE)  # its colour 2
RED = (200, 0, 0)

x = Xvfb()
try:
    d = Device("vistarMotif", env=x.env)
    d.start([float(ord(ch)) for ch in "-geometry +0+0"])
    top = x.window("Tovan")
    cid = canvas_id(d)
    d.diff(identity(0, W, 0, H) + [(10, 2), (133, 0)])
    d.simple("E")
    d.xy("L", [0, 800], [316, 316])                      # scheme colour 2
    # true colour from here on, with a background colour of its own
    d.diff([(133, 1), (134, RED[0]), (135, RED[1]), (136, RED[2]), (137, 255),
            (158, 10), (159, 200), (160, 30), (161, 255)])
    d.xy("L", [400, 400], [0, 632])                      # red, in true colour
    first = x.settled(cid, d.proc.pid)
    if os.environ.get("MOTIF_SHOTS"):
        first.save(os.path.join(os.environ["MOTIF_SHOTS"], "redraw_bg_first.png"))
    c.eq("background as drawn", first.getpixel((100, 100)), BG)
    c.eq("scheme line", first.getpixel((100, H - 316)), LINE)
    c.eq("true-colour line", first.getpixel((400, 100)), RED)

    x.run("xdotool", "windowunmap", "--sync", str(top))
    x.run("xdotool", "windowmap", "--sync", str(top))
    exposed = x.settled(cid, d.proc.pid)
    if os.environ.get("MOTIF_SHOTS"):
        exposed.save(os.path.join(os.environ["MOTIF_SHOTS"], "redraw_bg_exposed.png"))
    c.eq("exposure: background of the page", exposed.getpixel((100, 100)), BG)
    c.ok("exposure: the picture as it was drawn", exposed.tobytes() == first.tobytes())

    c.eq("redraw command", d.simple("d"), "d")
    again = x.settled(cid, d.proc.pid)
    c.ok("redraw command: the picture as it was drawn", again.tobytes() == first.tobytes())
    # drawing goes on in the live colours after the redraw
    d.xy("L", [0, 800], [100, 100])
    after = x.settled(cid, d.proc.pid)
    c.eq("live colours kept", after.getpixel((100, H - 100)), RED)
    d.finish()
finally:
    x.close()
c.close()
