"""pclfiledev: the LaserJet writer's PCL rebuilt into a bitmap by the decoder
of pcl_decode.py, written from the PCL sequences."""
import os

from devlib import Device, Checks, tempdir
from pcl_decode import decode, options, pixels

c = Checks()


# A 4 x 3 inch picture at 300 dpi on letter, portrait: page 2397 x 3177 rasters,
# the picture centred, so device x goes to pixel x + (2397 - 1200) / 2 and
# device y (from 60 to 960) to pixel 3177 - (y - 60 + (3177 - 900) / 2).
d = tempdir()
dev = Device("pclfiledev", cwd=d)
block = dev.start(options())
c.eq("device extent", block[21:25], [0.0, 1200.0, 60.0, 960.0])
dev.diff([(32, -1000), (33, 3000), (34, -1000), (35, 3000), (36, 0), (37, 1), (38, 0), (39, 1), (8, 2)])
dev.xy("L", [100, 111], [500, 500])
dev.diff([(8, 1), (15, ord("."))])
dev.xy("P", [-598, -278, -598, -438], [700, 700, 800, 800])
# Text "-" in the stroke font: the simplex roman hyphen, bearings -13 and 13
# and one stroke from x = -9 to 9 on y = 0, at 54 / 28 rasters per font unit
# (character height 1.2 x 45 rasters, cex 1), from an origin 13 units right
# of the anchor at device (300, 300).
dev.op("T"); dev.long(1); dev.floats([300, 300, 0]); dev.send(b"-")
c.eq("text echo", dev.byte(), "T")
dev.read(8)
dev.simple("X")
rc, err = dev.finish()
data = open(os.path.join(d, "LaserJet.out"), "rb").read()
cmds, runs = decode(data)
c.ok("page prologue", cmds[:5] == [("E", None, None), ("&l", 2, "a"), ("&l", 1 - 1, "o"), ("&l", 0, "e"),
                                    ("9", None, None)], str(cmds[:5]))
c.ok("resolution", ("*t", 300, "r") in cmds)
c.eq("page end", cmds[-1], ("E", None, None))
on = pixels(runs)
row = 60 + 3177 - (500 - 60 + 1138)
c.eq("dashed line of 12 pixels", sorted(x for x, y in on if y == row), [701, 705, 709])
rowa = 60 + 3177 - (700 - 60 + 1138)
rowb = 60 + 3177 - (800 - 60 + 1138)
c.eq("bytes 0 and 40: two runs", [(x, len(b)) for y, x, b in runs if y == rowa], [(0, 1), (320, 1)])
scale = 54 / 28
ox = (300 + 598) + int(13 * scale + 0.5)
rowt = 60 + 3177 - (300 - 60 + 1138)
c.eq("hyphen stroke", sorted(x for x, y in on if y == rowt), list(range(ox - int(9 * scale), ox + int(9 * scale) + 1)))
c.eq("bytes 0 and 20: one run", [(x, len(b)) for y, x, b in runs if y == rowb], [(0, 21)])

# Resolution 120 becomes 100.
d = tempdir()
dev = Device("pclfiledev", cwd=d)
block = dev.start(options(rasters=120))
c.ok("inches per raster at 100 dpi", abs(block[27] - 0.01) < 1e-7, str(block[27]))
dev.xy("L", [0.2, 0.8], [0.5, 0.5])
dev.simple("X")
dev.finish()
cmds, runs = decode(open(os.path.join(d, "LaserJet.out"), "rb").read())
c.ok("resolution 100", ("*t", 100, "r") in cmds, str([x for x in cmds if x[0] == "*t"]))
c.ok("line drawn", len(runs) > 0)

c.close()
