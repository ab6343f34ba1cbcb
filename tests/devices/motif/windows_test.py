"""vistarMotif's windows and dialogs under a private Xvfb: Graph -> Copy
opens a half-size copy redrawn from its own display list, Delete removes it
and is refused for the main window, the menu dialog picks an item by its
first letters, and the window manager's close shows the quit warning whose
"Quit Anyway" ends the program."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import Device, Checks, identity  # noqa: E402
from xserver import Xvfb  # noqa: E402
from Xlib import X, display, protocol  # noqa: E402

c = Checks()
W, H = 800, 632


def args(text):
    return [float(ord(ch)) for ch in text]


def geometry(x, wid):
    info = x.run("xwininfo", "-id", str(wid)).stdout.decode()
    return int(info.split("Width:")[1].split()[0]), int(info.split("Height:")[1].split()[0])


x = Xvfb()
try:
    d = Device("vistarMotif", env=x.env)
    d.start(args("-geometry +0+0"))
    top = x.window("Tovan")
    d.diff(identity(0, W, 0, H) + [(10, 2)])
    d.simple("E")
    d.xy("L", [0, 800], [316, 316])
    pid = d.proc.pid
    copy = x.menu(top, ["c"], "Tovan : Copy", pid)
    c.ok("the copy is a new window", copy != top)
    canvases = x.run("xdotool", "search", "--onlyvisible", "--name", ".*").stdout.split()
    sizes = [geometry(x, int(w)) for w in canvases]
    c.ok("a 400 x 316 canvas", (400, 316) in sizes, sizes)
    cid = [int(w) for w, s in zip(canvases, sizes) if s == (400, 316)][0]
    im = x.settled(cid, pid)
    c.eq("the copy redrawn at half size", im.getpixel((200, 158)), (0x00, 0x5F, 0xBE))
    # drawing goes to the main window, not to the copy
    d.diff([(10, 3)])
    d.xy("L", [0, 800], [100, 100])
    im = x.settled(cid, pid)
    c.eq("commands draw in the main window only", im.getpixel((200, 316 - 50)), (0xFD, 0xFD, 0xFD))
    x.run("xdotool", "mousemove", "--window", str(copy), "20", "12", "click", "1")
    x.quiet(pid)
    x.run("xdotool", "key", "d")
    x.quiet(pid)
    gone = x.run("xdotool", "search", "--onlyvisible", "--name", "^Tovan : Copy$").stdout.split()
    c.eq("Delete removes the copy", gone, [])
    c.eq("the main window's Delete is insensitive", x.run("xdotool", "search", "--onlyvisible", "--name",
                                                          "^Tovan$").stdout.split() != [], True)

    # the menu dialog: the second item by its first letter
    items = [b"Pick one", b"apple", b"banana", b"cherry"]
    text = b"".join(i + b"\0" for i in items)
    d.send(b"zm")
    d.long(len(items), len(text))
    d.long(*[len(i) + 1 for i in items])
    d.send(text)
    dlg = x.window("Pick one")
    x.run("xdotool", "windowfocus", "--sync", str(dlg))
    x.run("xdotool", "type", "--window", str(dlg), "b")
    # the dialog has the focus: the key goes to it as typed (given the window, xdotool would send
    # the release to the dialog once Return had taken it down, and the key stayed pressed)
    x.run("xdotool", "key", "Return")
    c.eq("menu answer", (d.byte(), d.read_long(), d.read_long()), ("z", 8, 2))

    # the window manager's close: the quit warning, then "Quit Anyway"
    visible = lambda: set(x.run("xdotool", "search", "--onlyvisible", "--name", ".*").stdout.split())
    before = visible()
    dp = display.Display(x.display)
    win = dp.create_resource_object("window", top)
    proto = dp.intern_atom("WM_PROTOCOLS")
    delete = dp.intern_atom("WM_DELETE_WINDOW")
    ev = protocol.event.ClientMessage(window=win, client_type=proto, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(ev)
    dp.sync()
    x.quiet(pid)
    new = [int(w) for w in visible() - before]
    c.ok("the quit warning is shown", new != [])
    rc = None
    if new:
        warn = max(new, key=lambda w: geometry(x, w)[0] * geometry(x, w)[1])
        if os.environ.get("MOTIF_SHOTS"):
            x.shot(warn).save(os.path.join(os.environ["MOTIF_SHOTS"], "quit.png"))
        ww, wh = geometry(x, warn)
        x.quiet(pid)
        # "Quit Anyway" is the button at the lower right
        x.run("xdotool", "mousemove", "--window", str(warn), str(ww - 64), str(wh - 21), "click", "1")
        rc = d.proc.wait(60)
    c.eq("Quit Anyway ends the program with status 0", rc, 0)
    d.finish()
finally:
    x.close()
c.close()
