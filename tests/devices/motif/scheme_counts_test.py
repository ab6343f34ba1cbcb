"""Colour schemes with immense counts of interpolated colours or halftones
("red 99999999 blue", "red h99999999 blue", a count beyond 64 bits): the
window program refuses the scheme with the toolkit's message and starts at
once with the backup scheme, instead of allocating colours or creating
pixmaps for hours while motif() waits.  The largest table still converts."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import Device, Checks  # noqa: E402
from xserver import Xvfb  # noqa: E402
from brush_test_lib import hook  # noqa: E402

c = Checks()
def args(text):
    return [float(ord(ch)) for ch in text]


TOO_MANY = "Too many colors in colors resource (at most 65536)."


def scheme(lines):
    return args("-xrm 'vistarMotif*colorSchemes: name: t; background: white; lines: %s' "
                "-xrm 'vistarMotif*defaultColorScheme: 1' -geometry +0+0" % lines)


x = Xvfb()
try:
    for lines in ("red 99999999 blue", "red h99999999 blue", "red 99999999999999999999999 blue",
                  "red 65534 blue"):
        d = Device("vistarMotif", env=x.env)
        t0 = time.time()
        d.start(scheme(lines))  # each read waits at most devlib's timeout
        c.ok("%s: started at once" % lines, time.time() - t0 < 10, time.time() - t0)
        c.eq("%s: the backup scheme" % lines, (hook(d, 200, [0], 1), hook(d, 200, [1], 1)), ([1.0], [1.0]))
        rc, err = d.finish()
        c.ok("%s: the toolkit's message" % lines, TOO_MANY in err and "Setting black on white color scheme." in err,
             err)
    # white, red, 65533 between, blue: 65536 entries, the most a table may have
    d = Device("vistarMotif", env=x.env)
    d.start(scheme("red 65533 blue"))
    c.eq("the largest table: its lines range", hook(d, 200, [1], 1), [65535.0])
    rc, err = d.finish()
    c.ok("the largest table: no message", TOO_MANY not in err, err)
finally:
    x.close()
c.close()
