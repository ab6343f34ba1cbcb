"""The menu dialog of vistarMotif closed with the window manager: the
close is the dialog's Cancel (the engine gets choice 0 and goes on), not a
hidden dialog for which the program, and the engine with it, waits for ever.
The next menu is shown again and answers as usual."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import Device, Checks  # noqa: E402
from xserver import Xvfb  # noqa: E402
from Xlib import X, display, protocol  # noqa: E402

c = Checks()


def menu(d, items):
    text = b"".join(i + b"\0" for i in items)
    d.send(b"zm")
    d.long(len(items), len(text))
    d.long(*[len(i) + 1 for i in items])
    d.send(text)


def wm_close(x, wid):
    dp = display.Display(x.display)
    win = dp.create_resource_object("window", wid)
    ev = protocol.event.ClientMessage(window=win, client_type=dp.intern_atom("WM_PROTOCOLS"),
                                      data=(32, [dp.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    win.send_event(ev)
    dp.sync()
    dp.close()


x = Xvfb()
try:
    d = Device("vistarMotif", env=x.env)
    d.start([float(ord(ch)) for ch in "-geometry +0+0"])
    x.window("Tovan")
    items = [b"Pick one", b"apple", b"banana", b"cherry"]
    menu(d, items)
    dlg = x.window("Pick one")
    wm_close(x, dlg)
    c.eq("closed: the answer is choice 0", (d.byte(), d.read_long(), d.read_long()), ("z", 8, 0))
    c.eq("closed: the dialog is hidden",
         x.run("xdotool", "search", "--onlyvisible", "--name", "^Pick one$").stdout.split(), [])

    # the next menu is shown again and answers a choice
    menu(d, [b"Again"] + items[1:])
    dlg = x.window("Again")
    x.run("xdotool", "windowfocus", "--sync", str(dlg))
    x.run("xdotool", "type", "--window", str(dlg), "c")
    # the dialog has the focus: the key goes to it as typed (given the window, xdotool would send
    # the release to the dialog once Return had taken it down, and the key stayed pressed)
    x.run("xdotool", "key", "Return")
    c.eq("the next menu answers", (d.byte(), d.read_long(), d.read_long()), ("z", 8, 3))
    d.finish()
finally:
    x.close()
c.close()
