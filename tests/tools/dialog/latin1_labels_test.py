"""Labels beyond ASCII in pelmoMotif's dialogs: the toolkit's fonts are
single-byte Latin-1 fonts, so a UTF-8 label (a button, a widget's label, a
radio box's choices) must show its Latin-1 characters, a character beyond
Latin-1 a '?'.  Each dialog is drawn twice, once from UTF-8 and once from the
Latin-1 bytes the fonts show directly, and the two pictures must agree; a
button pressed answers its label as the engine gave it (UTF-8)."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from xharness import Helper, Xvfb, check, click, failures, find, tree, window_by_title  # noqa: E402
from PIL import Image  # noqa: E402
import io  # noqa: E402

prog = sys.argv[1]


def shot(x, win):
    xwd = subprocess.run(["xwd", "-silent", "-display", x.display, "-id", str(win)], capture_output=True,
                         timeout=20).stdout
    png = subprocess.run(["convert", "xwd:-", "png:-"], input=xwd, capture_output=True, timeout=20).stdout
    return Image.open(io.BytesIO(png)).convert("RGB")


def frame(h, text):
    """Sends one command (bytes) asking for the completion byte."""
    data = text + b"\n"
    h.send_raw(b"C" + len(data).to_bytes(4, sys.byteorder) + data)
    got = h.read(1)
    assert got == b"x", (text, got)


def build(h, title, buttons, label, choices):
    frame(h, b"dialog new type form label " + title + b" buttons 2 '" + buttons[0] + b"' '" + buttons[1] + b"'")
    frame(h, b"radiobox id 1 label '" + label + b"' choices 2 '" + choices[0] + b"' '" + choices[1] + b"' value 1")
    frame(h, b"dialog post")


UTF = ["Ja ✓", "Nein é"], "Größe", ["über", "naïve"]
x = Xvfb()
h = None
try:
    h = Helper(prog, x)
    assert h.read(1) == b"S"
    pictures, wins = [], {}
    for title, enc in ((b"UTF", "utf-8"), (b"Latin", "latin-1")):
        buttons = [b.encode(enc, errors="replace") for b in UTF[0]]
        build(h, title, buttons, UTF[1].encode(enc), [c.encode(enc) for c in UTF[2]])
        win = window_by_title(x, title.decode())
        x.run("xdotool", "windowmove", "--sync", str(win), "0", "0")
        pictures.append(shot(x, win))
        wins[title] = (win, h.call("dialog current", 1)[0])
        frame(h, b"dialog unpost")
    a, b = pictures
    if os.environ.get("MOTIF_SHOTS"):
        a.save(os.path.join(os.environ["MOTIF_SHOTS"], "dialog_utf.png"))
        b.save(os.path.join(os.environ["MOTIF_SHOTS"], "dialog_latin.png"))
    check("same size", a.size == b.size)
    check("UTF-8 labels drawn as their Latin-1 characters", a.tobytes() == b.tobytes())

    # the pressed button answers its label as it was given
    win, handle = wins[b"UTF"]
    h.call("dialog setcurrent " + handle, 1)
    frame(h, b"dialog post")
    h.call("warn -1")
    h.call("dump currdlg")
    node = find(tree(h.sync_err()), "buttonNein_--")
    h.call("warn 1")
    h.send("dialog getbutton", "B")
    assert h.read(1) == b"X"
    click(x, win, node)
    got = h.read(int.from_bytes(h.read(4), sys.byteorder))
    check("the button answers its UTF-8 label (got %r)" % got, got == "Nein é".encode())
    h.send("quit")
    check("quit", h.wait_exit() == 0)
finally:
    if h:
        h.close()
    x.close()
print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
