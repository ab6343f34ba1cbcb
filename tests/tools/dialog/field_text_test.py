"""Text in pelmoMotif's text fields: the fonts are single-byte Latin-1, so a
field shows the Latin-1 form of the engine's text as the labels do (a UTF-8
text drawn byte by byte showed "Ã¼ber").  What the engine gave comes back
exactly where the user left it alone, a character beyond Latin-1 included;
what the user types comes back as UTF-8 (as Latin-1 bytes in a field whose
text was Latin-1).  Texts holding the command syntax's own quotes, blanks,
backslashes, newlines and printf directives are shown and answered as text,
a tab in a label is drawn as a blank, and the text field under a list
completes a typed non-ASCII beginning."""
import io
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from xharness import Helper, Xvfb, check, click, failures, tree, window_by_title  # noqa: E402
from PIL import Image  # noqa: E402

prog = sys.argv[1]


def quote(text):
    """The text as one quoted token of the command syntax."""
    return b"'" + text.replace(b"\\", b"\\\\").replace(b"'", b"\\'") + b"'"


def frame(h, data):
    data += b"\n"
    h.send_raw(b"C" + struct.pack("=i", len(data)) + data)
    got = h.read(1)
    assert got == b"x", (data[:60], got)


def raw_reply(h):
    (n,) = struct.unpack("=i", h.read(4))
    return h.read(n) if n > 0 else b""


def value(h, wid):
    h.send("dialog getvalue %d" % wid, "C")
    got = raw_reply(h)
    assert got == str(wid).encode(), got
    v = raw_reply(h)
    assert h.read(1) == b"x"
    return v


def shot(x, win):
    xwd = subprocess.run(["xwd", "-silent", "-display", x.display, "-id", str(win)], capture_output=True,
                         timeout=20).stdout
    png = subprocess.run(["convert", "xwd:-", "png:-"], input=xwd, capture_output=True, timeout=20).stdout
    return Image.open(io.BytesIO(png)).convert("RGB")


def fields(h):
    h.call("warn -1")
    h.call("dump currdlg")
    nodes = tree(h.sync_err())
    h.call("warn 1")
    return nodes


x = Xvfb()
try:
    h = Helper(prog, x)
    assert h.read(1) == b"S"
    h.call("warn 1")

    # The same field and list from UTF-8 and from the Latin-1 bytes the fonts
    # show directly must look the same.
    pictures = []
    for title, enc in ((b"FromUTF", "utf-8"), (b"FromLatin", "latin-1")):
        frame(h, b"dialog new type form label " + title)
        frame(h, b"textfield id 1 label Name value " + quote("Größe über".encode(enc)))
        frame(h, b"list id 2 label Pick choices 2 " + quote("naïve".encode(enc)) + b" b")
        frame(h, b"dialog post")
        win = window_by_title(x, title.decode())
        x.run("xdotool", "windowmove", "--sync", str(win), "0", "0")
        h.call("shell sleep 0.3")
        pictures.append(shot(x, win))
        frame(h, b"dialog destroy")
    if os.environ.get("MOTIF_SHOTS"):
        pictures[0].save(os.path.join(os.environ["MOTIF_SHOTS"], "field_utf.png"))
        pictures[1].save(os.path.join(os.environ["MOTIF_SHOTS"], "field_latin.png"))
    check("a UTF-8 field and list field drawn as their Latin-1 characters",
          pictures[0].size == pictures[1].size and pictures[0].tobytes() == pictures[1].tobytes())

    # A tab in a label, a button or a choice is drawn as a blank (it was
    # drawn as nothing, "a\tb" showing "ab").
    pictures = []
    for title, sep in ((b"TabT", b"\t"), (b"TabB", b" ")):
        frame(h, b"dialog new type form label " + title + b" buttons 1 " + quote(b"go" + sep + b"on"))
        frame(h, b"radiobox id 1 label " + quote(b"two" + sep + b"words") + b" choices 1 " + quote(b"x" + sep + b"y"))
        frame(h, b"dialog post")
        win = window_by_title(x, title.decode())
        x.run("xdotool", "windowmove", "--sync", str(win), "0", "0")
        h.call("shell sleep 0.3")
        pictures.append(shot(x, win))
        frame(h, b"dialog destroy")
    check("a tab in a label drawn as a blank",
          pictures[0].size == pictures[1].size and pictures[0].tobytes() == pictures[1].tobytes())

    # Texts given by the engine come back byte for byte.
    given = [
        "über 中文 ✓".encode(),                      # beyond Latin-1: shown '?', answered as given
        b"caf\xe9 \xff\xfe",                         # not UTF-8: Latin-1 bytes
        b"it's \"quoted\" \\ back\\slash 'x' \x01 \x02",
        b"%s%n%d%x %%",
        b"two\nlines\tand tab",
        b"a" * 100000,
        b"",
    ]
    frame(h, b"dialog new type rowcol label Given")
    for i, t in enumerate(given, 1):
        frame(h, b"textfield id %d value %s" % (i, quote(t)))
    frame(h, b"dialog post")
    for i, t in enumerate(given, 1):
        got = value(h, i)
        check("field %d answers its text as given (%r, got %r)" % (i, t[:30], got[:30]), got == t)
    # setvalue gives a text the same way
    frame(h, b"setvalue id 1 value " + quote("日本 é".encode()))
    check("setvalue's text answered as given", value(h, 1) == "日本 é".encode())
    frame(h, b"dialog destroy")

    # Typed text.
    frame(h, b"dialog new type form label Typing")
    frame(h, b"textfield id 1 label A value " + quote("über 中".encode()))
    frame(h, b"textfield id 2 label B value " + quote(b"caf\xe9"))
    frame(h, b"textfield id 3 label C")
    frame(h, b"list id 4 name pick label D choices 3 apple " + quote("ölig".encode()) + b" " +
          quote("über".encode()))
    frame(h, b"dialog post")
    win = window_by_title(x, "Typing")
    x.run("xdotool", "windowmove", "--sync", str(win), "0", "0")
    h.call("shell sleep 0.3")
    nodes = fields(h)
    boxes = [n for n in nodes if n["cls"] == "XmTextField"]
    for n, typed in zip(boxes[:3], ("é!", "é", "Grüße")):
        click(x, win, n, dx=n["w"] - 6)
        x.run("xdotool", "key", "End")
        x.run("xdotool", "type", "--delay", "40", typed)
    listfield = [n for n in nodes if n["name"] == "pick" and n["cls"] == "XmTextField"][0]
    click(x, win, listfield, dx=listfield["w"] - 6)
    x.run("xdotool", "key", "End", *["BackSpace"] * 8)
    x.run("xdotool", "type", "--delay", "40", "ü")
    x.run("xdotool", "key", "Return")
    h.call("shell sleep 0.3")
    want = {1: "über 中é!".encode(), 2: b"caf\xe9\xe9", 3: "Grüße".encode()}
    for i, w in want.items():
        got = value(h, i)
        check("typed text in field %d answered as %r (got %r)" % (i, w, got), got == w)
    check("typing the beginning of a non-ASCII item selects it", value(h, 4) == b"3")
    if os.environ.get("MOTIF_SHOTS"):
        shot(x, win).save(os.path.join(os.environ["MOTIF_SHOTS"], "field_typed.png"))
    h.send("quit")
    check("helper ends after quit", h.wait_exit() == 0)
finally:
    x.close()
if failures:
    sys.exit(1)
print("ok")
