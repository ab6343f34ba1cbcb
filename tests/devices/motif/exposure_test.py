"""An exposure that reaches vistarMotif while it sends its drawing is
drawn at once, not at the next command: the program's flushes are delayed
(slow_flush.c, preloaded) so that the server's exposure events are read into
its queue by the flush itself, and the window is unmapped and mapped again
in that time.  The picture is then awaited without a command."""
import atexit
import shutil
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import BUILD, Device, Checks, identity  # noqa: E402
from xserver import Xvfb  # noqa: E402
from brush_test_lib import canvas_id  # noqa: E402

c = Checks()
W, H = 800, 632
LINE = (0x00, 0x5F, 0xBE)  # colour 2 of "Standard"



def preload():
    """The delaying library, after the address sanitizer's run-time when the
    program is built with it (the sanitizer must be the first library
    loaded)."""
    lib = os.path.join(BUILD, "fixtures", "libmotif_slow_flush.so")
    deps = subprocess.run(["ldd", os.path.join(BUILD, "shome", "cmd", "vistarMotif")], capture_output=True, text=True).stdout
    asan = [w for line in deps.splitlines() if "libasan" in line for w in line.split() if w.startswith("/")]
    return ":".join(asan[:1] + [lib])


x = Xvfb()
try:
    flush_dir = tempfile.mkdtemp(prefix="vorel-flush-")
    atexit.register(shutil.rmtree, flush_dir, True)
    trigger = os.path.join(flush_dir, "slow")
    d = Device("vistarMotif", env=dict(x.env, LD_PRELOAD=preload(),
                                       SLOW_FLUSH_FILE=trigger, SLOW_FLUSH_MS="1500"))
    d.start([float(ord(ch)) for ch in "-geometry +0+0"])
    top = x.window("Tovan")
    cid = canvas_id(d)
    pid = d.proc.pid
    d.diff(identity(0, W, 0, H) + [(10, 2), (8, 1)])
    d.simple("E")
    d.xy("L", [100, 700], [400, 400])
    first = x.settled(cid, pid)
    c.eq("the first line", first.getpixel((400, H - 400)), LINE)

    both = lambda im: im.getpixel((400, H - 400)) == LINE and im.getpixel((400, H - 200)) == LINE  # noqa: E731
    open(trigger, "w").close()
    d.xy("L", [100, 700], [200, 200])  # answered; the flush that sends it now waits
    x.run("xdotool", "windowunmap", "--sync", str(top))
    x.run("xdotool", "windowmap", "--sync", str(top))
    os.remove(trigger)
    im = x.settled(cid, ready=both, timeout=15)
    c.ok("the window redrawn after the exposure, without a command", both(im),
         (im.getpixel((400, H - 400)), im.getpixel((400, H - 200))))
    rc, err = d.finish()
    c.eq("status", rc, 0)
finally:
    x.close()
c.close()
