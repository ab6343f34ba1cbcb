"""vistarMotif's colour scheme editor under a private Xvfb: Apply of
"White on Black" turns the canvas black; Save writes $HOME/DiRerar/.vistarrc
(removing the old scheme lines through xrmresource when it is on the PATH,
else in the program itself), which xrdb reads; without DiRerar nothing is
written.  The printing options dialog saves its settings the same way.
Also xrmresource on its own."""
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

c = Checks()
XRM = os.path.join(BUILD, "platform")
OLD = ("vistarMotif.colorSchemes : name : \"old\"; lines : red\n"
       "vistarMotif*printMethodPostscript.set: True\n"
       "other.colorSchemes : kept\n")


def args(text):
    return [float(ord(ch)) for ch in text]


def ranges(d):
    """The number of colours of the window's background, lines, text, polygons and images (hook 200)."""
    out = []
    for v in range(5):
        d.op("h")
        d.long(200, 1)
        d.floats([v])
        d.long(1)
        d.floats([0])
        assert d.byte() == "h"
        d.read_floats(d.read_long())
        out.append(d.read_floats(d.read_long()))
    return out


def canvas_id(d):
    d.op("h")
    d.long(171, 0)
    d.long(2)
    d.floats([0, 0])
    assert d.byte() == "h"
    d.read_floats(d.read_long())
    v = d.read_floats(d.read_long())
    return int(v[0]) * 65536 + int(v[1])


def session(x, home, path, apply=True):
    """Opens the editor, picks "White on Black", applies it and saves; returns the canvas pixel and the
    window's colour ranges."""
    d = Device("vistarMotif", env=dict(x.env, HOME=home, PATH=path))
    d.start(args("-geometry +0+0"))
    top = x.window("Tovan")
    cid = canvas_id(d)
    d.diff(identity(0, 800, 0, 632))
    d.simple("E")
    pid = d.proc.pid
    ed = x.menu(top, ["Right", "o"], "Tovan Color Scheme Editor", pid)
    x.quiet(pid)
    for px, py in ((55, 58), (26, 258), (265, 258)):  # "White on Black", Apply, Save
        x.run("xdotool", "mousemove", "--window", str(ed), str(px), str(py), "click", "1")
        x.quiet(pid)
    pixel = x.settled(cid, pid).getpixel((400, 300))
    counts = ranges(d)
    d.finish()
    return pixel, counts


x = Xvfb()
try:
    plain = "/usr/bin:/bin"
    # without DiRerar: nothing is saved
    home = tempfile.mkdtemp(prefix="vorel-motif-")
    atexit.register(shutil.rmtree, home, True)
    pixel, counts = session(x, home, plain)
    c.eq("White on Black applied", pixel, (0, 0, 0))
    # black; white; white; white h5 black; black h16 white
    c.eq("the window's record has the applied scheme", counts, [[1.0], [1.0], [1.0], [7.0], [18.0]])
    c.eq("nothing written without DiRerar", os.listdir(home), [])
    # with DiRerar, through xrmresource and through the program's own removal
    for label, path in (("xrmresource", XRM + ":" + plain), ("in-process", plain)):
        home = tempfile.mkdtemp(prefix="vorel-motif-")
        atexit.register(shutil.rmtree, home, True)
        os.mkdir(os.path.join(home, "DiRerar"))
        rc = os.path.join(home, "DiRerar", ".vistarrc")
        with open(rc, "w") as f:
            f.write(OLD)
        session(x, home, path)
        text = open(rc).read()
        lines = text.splitlines()
        c.eq(label + ": old lines", lines[:2], ["vistarMotif*printMethodPostscript.set: True", "other.colorSchemes : kept"])
        c.eq(label + ": last line", lines[-1], "vistarMotif.defaultColorScheme : 2")
        c.ok(label + ": the schemes line", lines[2].startswith('vistarMotif.colorSchemes : name : "Black on White"; '
                                                               "background : white; lines : black; "), lines[2][:120])
        c.eq(label + ": ten schemes", lines[2].count("\\\\n "), 9)
        c.eq(label + ": nothing left beside it", sorted(os.listdir(os.path.dirname(rc))), [".vistarrc"])
        r = x.run("xrdb", "-n", rc)
        db = r.stdout.decode()
        c.ok(label + ": xrdb reads it", "vistarMotif.defaultColorScheme:\t2" in db
             and "vistarMotif.colorSchemes:\tname : \"Black on White\"" in db, (db[:300], r.stderr, r.returncode))
    # the printing options: LaserJet at 150 dpi, landscape, saved over the old print line
    home = tempfile.mkdtemp(prefix="vorel-motif-")
    atexit.register(shutil.rmtree, home, True)
    os.mkdir(os.path.join(home, "DiRerar"))
    rc = os.path.join(home, "DiRerar", ".vistarrc")
    with open(rc, "w") as f:
        f.write(OLD)
    d = Device("vistarMotif", env=dict(x.env, HOME=home, PATH=XRM + ":" + plain))
    d.start(args("-geometry +0+0"))
    top = x.window("Tovan")
    pid = d.proc.pid
    pr = x.menu(top, ["Right", "r"], "Tovan Graph Printing Options", pid)
    x.quiet(pid)
    for px, py in ((45, 69), (160, 147), (120, 41), (157, 215)):  # LaserJet, 150 dpi, Landscape, Save
        x.run("xdotool", "mousemove", "--window", str(pr), str(px), str(py), "click", "1")
        x.quiet(pid)
    d.finish()
    want = [OLD.splitlines()[0], OLD.splitlines()[2]] + [
        "vistarMotif*printMethodPostscript.set: False", "vistarMotif*printMethodLaserjet.set: True",
        "vistarMotif*printOrientLandscape.set : True", "vistarMotif*printOrientPortrait.set : False",
        "vistarMotif*printLaserjetRes75.set : False", "vistarMotif*printLaserjetRes100.set : False",
        "vistarMotif*printLaserjetRes150.set : True", "vistarMotif*printLaserjetRes300.set : False",
        "vistarMotif*printPostscriptCommandText.value : ", "vistarMotif*printLaserjetCommandText.value : lpr -h -r"]
    c.eq("printing options saved", open(rc).read().splitlines(), want)
    # xrmresource alone: three arguments, the application's lines for the pattern go
    d = tempfile.mkdtemp(prefix="vorel-xrm-")
    atexit.register(shutil.rmtree, d, True)
    f = os.path.join(d, "rc")
    with open(f, "w") as fh:
        fh.write(OLD)
    r = subprocess.run([os.path.join(XRM, "xrmresource"), "vistarMotif", "[Pp]rint", f], capture_output=True)
    c.eq("xrmresource status", r.returncode, 0)
    c.eq("xrmresource removes only the print line", open(f).read(),
         "vistarMotif.colorSchemes : name : \"old\"; lines : red\nother.colorSchemes : kept\n")
    r = subprocess.run([os.path.join(XRM, "xrmresource"), "vistarMotif", "x"], capture_output=True)
    c.eq("xrmresource needs three arguments", r.returncode, 2)
finally:
    x.close()
c.close()
