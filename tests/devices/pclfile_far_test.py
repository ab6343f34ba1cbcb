"""pclfiledev given shapes far beyond its page: a polygon reaching 10^12
rasters off, a polygon with a NaN vertex and text at cex 2^31 are answered
at once (the fill and the strokes are walked a raster at a time), the page
keeps what lies on it, and the file ends as a finished page."""
import os
import struct

from devlib import Device, Checks, tempdir
from pcl_decode import decode, options, pixels

c = Checks()
d = tempdir()
dev = Device("pclfiledev", cwd=d)
dev.start(options())
dev.diff([(32, -1000), (33, 3000), (34, -1000), (35, 3000), (36, 0), (37, 1), (38, 0), (39, 1)])
# A band from device x = 100 to 10^12 between y = 200 and 400: on the page
# (pixel x = device x + 598, pixel y = 3237 - (device y + 1078)) its rows
# are filled from pixel 698 to the bitmap's right edge (2391).
c.eq("far polygon answered", len(dev.xy("G", [100, 1e12, 1e12, 100], [200, 200, 400, 400])), 2)
c.eq("polygon with a NaN vertex answered", len(dev.xy("G", [100, float("nan"), 300], [600, 700, 800])), 2)
dev.diff([(18, 2.0 ** 31)])
dev.op("T"); dev.long(1); dev.floats([300, 900, 0]); dev.send(b"W")
c.eq("text at cex 2^31 answered", dev.byte(), "T")
dev.read(8)
dev.diff([(18, 1)])
dev.xy("L", [100, 111], [100, 100])
c.eq("X", dev.simple("X"), "X")
rc, err = dev.finish()
c.eq("status", rc, 0)
cmds, runs = decode(open(os.path.join(d, "LaserJet.out"), "rb").read())
c.eq("page end", cmds[-1], ("E", None, None))
on = pixels(runs)
row = 3237 - (300 + 1078)
xs = sorted(x for x, y in on if y == row)
c.ok("the band's row filled from 698 to the edge", xs and xs[0] == 698 and xs == list(range(698, xs[-1] + 1))
     and xs[-1] >= 2391, "%s..%s (%d)" % (xs[:2], xs[-2:], len(xs)))
c.eq("nothing of the NaN polygon", [p for p in on if 3237 - (800 + 1078) <= p[1] <= 3237 - (600 + 1078)], [])
c.eq("nothing of the huge text", [p for p in on if p[1] < 3237 - (800 + 1078)], [])
c.ok("the line after them", len([x for x, y in on if y == 3237 - (100 + 1078)]) > 0)
c.close()
