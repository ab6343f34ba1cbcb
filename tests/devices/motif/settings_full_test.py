"""Saving colour schemes and printing options when the settings file
$HOME/DiRerar/.vistarrc cannot take them (here a link to /dev/full, as on a
full disk): Save says so in the dialog's message instead of returning as if
the settings were kept, and a settings file that is no regular file is not
read for old lines (a device such as /dev/full or /dev/zero never ends, and
the window hung, growing, in the Save).  A Save into a writable file leaves
the message as it was.  A settings file that is a link to a file is
followed: that file gets the settings and the link stays."""
import atexit
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import BUILD, Device, Checks  # noqa: E402
from xserver import Xvfb  # noqa: E402

c = Checks()
XRM = os.path.join(BUILD, "platform")
PLAIN = "/usr/bin:/bin"


def args(text):
    return [float(ord(ch)) for ch in text]


def home_with(target=None):
    home = tempfile.mkdtemp(prefix="vorel-motif-")
    atexit.register(shutil.rmtree, home, True)
    os.mkdir(os.path.join(home, "DiRerar"))
    rc = os.path.join(home, "DiRerar", ".vistarrc")
    if target:
        os.symlink(target, rc)
    else:
        with open(rc, "w") as f:
            f.write("other.colorSchemes : kept\n")
    return home, rc


def save(x, home, path, menu_key, title, clicks):
    """Opens a dialog of the Options menu, clicks, and returns the dialog's screenshot once idle."""
    d = Device("vistarMotif", env=dict(x.env, HOME=home, PATH=path))
    d.start(args("-geometry +0+0"))
    top = x.window("Tovan")
    pid = d.proc.pid
    dlg = x.menu(top, ["Right", menu_key], title, pid)
    x.quiet(pid)
    for px, py in clicks:
        x.run("xdotool", "mousemove", "--window", str(dlg), str(px), str(py), "click", "1")
        x.quiet(pid, timeout=20)
    im = x.shot(dlg)
    c.ok("%s: the window still answers" % title, d.simple("E") == "E")
    d.finish()
    return im


SCHEMES = ("o", "Tovan Color Scheme Editor", ((265, 258),))  # Save
PRINTING = ("r", "Tovan Graph Printing Options", ((45, 69), (157, 215)))  # LaserJet, Save

x = Xvfb()
try:
    for key, title, clicks in (SCHEMES, PRINTING):
        home, rc = home_with()
        kept = save(x, home, PLAIN, key, title, clicks)
        c.ok("%s: saved into a writable file" % title, len(open(rc).read().splitlines()) > 1)
        for label, path in (("in-process", PLAIN), ("xrmresource", XRM + ":" + PLAIN)):
            home, rc = home_with("/dev/full")
            full = save(x, home, path, key, title, clicks)
            if os.environ.get("MOTIF_SHOTS"):
                full.save(os.path.join(os.environ["MOTIF_SHOTS"], "full_%s_%s.png" % (key, label)))
            c.ok("%s, %s: the failed Save shows a message" % (title, label),
                 full.size == kept.size and full.tobytes() != kept.tobytes())
            c.ok("%s, %s: the link stays" % (title, label), os.readlink(rc) == "/dev/full")
        # A settings file that is a link to a file elsewhere: the file it
        # names gets the settings, the old lines of the dialog go, and the
        # link stays (the program's own removal renamed a new file over the
        # link, so the settings left the file the link named).
        for label, path in (("in-process", PLAIN), ("xrmresource", XRM + ":" + PLAIN)):
            elsewhere = tempfile.mkdtemp(prefix="vorel-motif-")
            atexit.register(shutil.rmtree, elsewhere, True)
            named = os.path.join(elsewhere, "settings")
            with open(named, "w") as f:
                f.write("other.colorSchemes : kept\nvistarMotif.colorSchemes : old\nvistarMotif*printMethodPostscript.set: old\n")
            home, rc = home_with(named)
            save(x, home, path, key, title, clicks)
            c.ok("%s, %s: the link to a file stays" % (title, label), os.path.islink(rc) and os.readlink(rc) == named)
            lines = open(named).read().splitlines()
            c.ok("%s, %s: the file it names has the settings" % (title, label),
                 lines[0] == "other.colorSchemes : kept" and
                 any(l.startswith("vistarMotif.defaultColorScheme" if key == "o" else "vistarMotif*printLaserjet")
                     for l in lines), lines)
            c.ok("%s, %s: the dialog's old lines gone" % (title, label),
                 (key == "o") == ("vistarMotif*printMethodPostscript.set: old" in lines) and
                 (key == "o") != ("vistarMotif.colorSchemes : old" in lines), lines)
finally:
    x.close()
c.close()
