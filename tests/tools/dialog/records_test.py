"""pelmoMotif's records given awkward numbers and names: a widget id used a
second time, for a widget of the same or another kind, replaces the first
widget where it stood (the value came from the old kind: 196611 for a slider
made a radio box, "" for a text field made a list); numbers beyond the int
range are held at its end, never wrapped (an id of 4294967297 replaced
widget 1, a value of 4294967297 chose the first item); setvalue with a value
that is no number (NA, a word) changes nothing and fails; a dialog's handle
is never given again, so the handle of a destroyed dialog names no other."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(__file__))
from xharness import Helper, Xvfb, check, failures, tree  # noqa: E402

prog = sys.argv[1]


def reply(h):
    (n,) = struct.unpack("=i", h.read(4))
    return h.read(n).decode(errors="replace") if n > 0 else ""


def values(h):
    h.send("dialog getvalues", "C")
    out = []
    while True:
        i = reply(h)
        if i == "-1":
            break
        out.append((i, reply(h)))
    assert h.read(1) == b"x"
    return out


def layout(h):
    h.call("warn -1")
    h.call("dump currdlg")
    nodes = tree(h.sync_err())
    h.call("warn 1")
    # the children of the work area (an option menu's menu shell is a pop-up)
    return [n for n in nodes if n["parent"] and n["parent"]["name"] == "workArea" and n["cls"] != "XmMenuShell"]


KINDS = {
    "textfield": ("textfield label T value given", "given"),
    "slider": ("slider label S min 0 max 50 value 40", "40"),
    "radiobox": ("radiobox label R choices 3 r s t value 3", "3"),
    "check": ("check label C value yes", "T"),
    "pulldown": ("pulldown label P choices 3 x y z value 2", "2"),
    "list": ("list label L choices 3 a b c value 2", "2"),
    "framed": ("radiobox frame label F choices 2 f g value 2", "2"),
}

x = Xvfb()
try:
    h = Helper(prog, x)
    assert h.read(1) == b"S"
    h.call("warn 1")

    # Every kind made again as every kind, in the middle of a form and of a
    # row-column dialog: the value is the new widget's, it stands where the
    # old one stood, and the old one is gone.
    n = 0
    for dtype in ("form", "rowcol"):
        for old in KINDS:
            for new in KINDS:
                n += 1
                h.call("dialog new type %s label D%d" % (dtype, n))
                h.call("textfield id 1 label Top value top")
                h.call(KINDS[old][0].replace(" ", " id 2 ", 1))
                h.call("textfield id 3 label Bottom value bottom")
                h.call(KINDS[new][0].replace(" ", " id 2 ", 1))
                h.call("dialog post")
                got = values(h)
                want = [("1", "top"), ("2", KINDS[new][1]), ("3", "bottom")]
                check("%s %s made again as %s: values %r" % (dtype, old, new, got), got == want)
                kids = layout(h)
                # a label and a widget for each record (the check box has no label)
                expect = 6 - (1 if new == "check" else 0)
                check("%s %s made again as %s: %d children of the work area, want %d" %
                      (dtype, old, new, len(kids), expect), len(kids) == expect)
                tops = [k for k in kids if k["name"].startswith(("wid", "frame"))]
                ys = [k["ay"] for k in tops]
                check("%s %s made again as %s: widgets stacked top to bottom %r" % (dtype, old, new, ys),
                      ys == sorted(ys) and len(set(ys)) == len(ys))
                h.call("dialog destroy")

    # Numbers beyond the int range.
    h.call("dialog new type form label Numbers")
    h.call("radiobox id 1 choices 3 r s t value 2")
    h.call("list id 2 choices 3 a b c value 2")
    h.call("slider id 3 min 0 max 100 value 50")
    h.call("pulldown id 4 choices 3 x y z value 2")
    h.call("textfield id 4294967297 value wrapped")
    h.call("textfield id 5 choices 2 a b value 4294967298")
    h.call("radiobox id 6 choices 3 r s t value 99999999999999999999")
    errs = h.sync_err()
    check("an id beyond the range is refused: %r" % errs,
          errs == ["Bad widget id '4294967297'",
                   "Problem with command: 'textfield' 'id 4294967297 value wrapped'"])
    for v, want in (("4294967297", ["3", "3", "100", "3"]), ("-4294967295", ["1", "1", "0", "1"]),
                    ("99999999999999999999", ["3", "3", "100", "3"]), ("2", ["2", "2", "2", "2"])):
        for i in (1, 2, 3, 4):
            h.call("setvalue id %d value %s" % (i, v))
        got = values(h)
        check("setvalue %s: %r" % (v, got), [b for a, b in got[:4]] == want)
    check("a choice number beyond the range is the text itself", values(h)[4] == ("5", "4294967298"))
    check("a value beyond the range is the last choice", values(h)[5] == ("6", "3"))
    h.sync_err()
    # setvalue with a value that is no number: nothing changes, the command fails
    for v in ("NA", "abc", "'-'"):
        for i in (1, 2, 3, 4):
            h.call("setvalue id %d value %s" % (i, v))
        got = values(h)
        check("setvalue %s changes nothing: %r" % (v, got), [b for a, b in got[:4]] == ["2", "2", "2", "2"])
    errs = h.sync_err()
    check("each refused: %r" % errs[:2], len(errs) == 24 and errs[0] == "Warning : Widget 1(radiobox) takes a number, "
          "not 'NA'." and errs[1] == "Problem with command: 'setvalue' 'id 1 value NA'")
    h.call("setvalue id 4294967297 value 1")
    check("setvalue with an id beyond the range refused",
          h.sync_err() == ["Bad widget id '4294967297'", "Problem with command: 'setvalue' 'id 4294967297 value 1'"])
    assert h.call("argv 4294967296", 1) == [""]
    h.call("dialog destroy")

    # Handles are not given again.
    h.call("dialog new label A")
    a = h.call("dialog current", 1)[0]
    h.call("dialog destroy")
    h.call("dialog new label B")
    b = h.call("dialog current", 1)[0]
    check("a new dialog gets a new handle (%s, %s)" % (a, b), a != b)
    check("the destroyed dialog's handle names no dialog", h.call("dialog setcurrent " + a, 1) == ["-1"])
    check("the new one is still current", h.call("dialog current", 1) == [b])
    h.call("dialog destroy")
    h.send("quit")
    check("helper ends after quit", h.wait_exit() == 0)
finally:
    x.close()
if failures:
    sys.exit(1)
print("ok")
