"""An image command whose values are fewer than its grid of cells: the
window program draws nothing for it (as the file programs do), answers,
redraws, and goes on; an image of a full grid beside it still draws."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import Device, Checks, identity  # noqa: E402
from xserver import Xvfb  # noqa: E402

c = Checks()
W, H = 800, 632


def image(dev, nx, ny, nz):
    dev.op("i")
    dev.long(nx)
    dev.floats([10.0 + i * 700.0 / max(nx - 1, 1) for i in range(nx)])
    dev.long(ny)
    dev.floats([10.0 + j * 600.0 / max(ny - 1, 1) for j in range(ny)])
    dev.long(nz)
    dev.floats([1.0] * nz)
    dev.floats([0.0, 2.0, -999.0])
    dev.long(0)
    return dev.byte()


x = Xvfb()
try:
    d = Device("vistarMotif", env=x.env)
    d.start([float(ord(ch)) for ch in "-geometry +0+0"])
    d.diff(identity(0, W, 0, H))
    # 2999 x 2999 cells given one value: reading the grid would run far
    # past the values sent
    for nx, ny, nz in ((3000, 3000, 1), (3, 3, 3), (3, 3, 0)):
        c.eq("image %d x %d with %d values answered" % (nx, ny, nz), image(d, nx, ny, nz), "i")
    c.eq("redraw of the list that holds them", d.simple("d"), "d")
    c.eq("a full image", image(d, 3, 3, 4), "i")
    c.eq("and the program goes on", d.simple("W"), "W")
    rc, err = d.finish()
    c.eq("status", rc, 0)
finally:
    x.close()
c.close()
