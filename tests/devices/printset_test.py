"""Print settings: the printgraph option string, the method, and the
environment's LaserJet resolution, seen through the settings dump and the
files printed."""
import os
import time

from devlib import Device, Checks, tempdir, identity

c = Checks()


def printgraph(dev, options):
    b = options.encode()
    dev.op("s")
    dev.long(len(b))
    dev.send(b)
    c.eq("printgraph echo", dev.byte(), "s")


def tek(d, env=None):
    e = {"VOREL_DEVICE_DUMP": "1"}
    e.update(env or {})
    dev = Device("tek4014dev", cwd=d, env=e)
    dev.start([0])
    dev.diff(identity())
    dev.xy("L", [100, 1000], [100, 1000])
    return dev


def dump(err):
    at = err.find("method = ")
    return err[at:].splitlines()[:8] if at >= 0 else []


# All thirteen tokens.
d = tempdir()
bindir = os.path.join(d, "bin")
os.mkdir(bindir)
with open(os.path.join(bindir, "lp"), "w") as f:
    f.write('#!/bin/sh\n[ "$1" = -c ] && cp "$2" "%s/printed.pcl"\n' % d)
os.chmod(os.path.join(bindir, "lp"), 0o755)
dev = tek(d, {"PATH": bindir + ":/usr/bin:/bin"})
printgraph(dev, '1 0 1 300 0 0 8000 6000 "laserjet" "lp -c" "out.pcl" "" "a4"')
rc, err = dev.finish()
c.eq("settings", dump(err), [
    "method = laserjet file = out.pcl tempfile = ",
    "laserjet command = lp -c",
    "postscript command = lp -c",
    "horizontal = 1 onefile = 0 print = 1",
    "rasters = 300 papersize = A4 maximize = 0 font = -1",
    "eject_op = 0 do_printgraph = 1",
    "papername = a4",
    "width = 8; height = 6"])
data = open(os.path.join(d, "out.pcl"), "rb").read() if os.path.exists(os.path.join(d, "out.pcl")) else b""
c.ok("paper code 26, landscape, 300 dpi", b"\x1b&l26A" in data and b"\x1b&l1o0E" in data and b"\x1b*t300R" in data)
for _ in range(100):
    if os.path.exists(os.path.join(d, "printed.pcl")):
        break
    time.sleep(0.05)
time.sleep(0.1)
c.ok("print command ran on the file", os.path.exists(os.path.join(d, "printed.pcl")) and
     open(os.path.join(d, "printed.pcl"), "rb").read() == data)
c.ok("print message", 'Finished laserjet file, executing command "lp -c".' in err, err)

# Twelve tokens change nothing.
d = tempdir()
dev = tek(d)
printgraph(dev, '1 0 1 300 0 0 8000 6000 "laserjet" "lp -c" "out.pcl" ""')
rc, err = dev.finish()
c.eq("twelve tokens", dump(err)[:4], ["method =  file =  tempfile = ", "laserjet command = ", "postscript command = ",
                                      "horizontal = -1 onefile = -1 print = -1"])
c.ok("nothing printed as LaserJet", not os.path.exists(os.path.join(d, "out.pcl")))

# A method that cannot be used.
d = tempdir()
dev = tek(d)
printgraph(dev, '-1 -1 -1 -1 -1 0 -1 -1 "pdf" "" "" "" ""')
rc, err = dev.finish()
c.ok("pdf refused", 'Cannot use printgraph method "pdf".\n' in err, err)

# A paper the LaserJet has no code for is refused, not printed on letter;
# the names it knows, in any case, print on their own code.
for paper, code in (("A3", None), ("B", None), ("a4x", None), ("legal", 3), ("A4", 26), ("Com10", 81)):
    d = tempdir()
    dev = tek(d)
    printgraph(dev, '-1 -1 0 -1 -1 0 -1 -1 "laserjet" "" "paper.pcl" "" "%s"' % paper)
    rc, err = dev.finish()
    path = os.path.join(d, "paper.pcl")
    data = open(path, "rb").read() if os.path.exists(path) else b""
    if code is None:
        c.ok("paper %s refused" % paper, ('Cannot print on paper "%s": the LaserJet papers are executive, letter, '
                                          'legal, A4, monarch, com10, DL and C5.\n' % paper) in err, err)
        c.eq("paper %s: nothing printed (bytes)" % paper, len(data), 0)
    else:
        c.ok("paper %s: code %d" % (paper, code), (b"\x1b&l%dA" % code) in data, repr(data[:40]))

# S_LASERJET_DPI must be one of the four resolutions.
d = tempdir()
dev = tek(d, {"S_LASERJET_DPI": "120"})
printgraph(dev, '-1 -1 0 -1 -1 0 -1 -1 "laserjet" "" "tek.pcl" "" ""')
rc, err = dev.finish()
c.ok("S_LASERJET_DPI message", 'Environment variable S_LASERJET_DPI is set to "120".  It should be set to "75", '
     '"100", "150", or "300".' in err, err)
data = open(os.path.join(d, "tek.pcl"), "rb").read() if os.path.exists(os.path.join(d, "tek.pcl")) else b""
c.ok("falls back to 75", b"\x1b*t75R" in data)

c.close()
