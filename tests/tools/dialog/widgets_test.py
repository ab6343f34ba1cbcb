"""pelmoMotif's widget commands and setvalue: slider ranges, radio-box
columns, visible list items, text fields chosen among choices, check
boxes, bad ids and keywords, and completing a list item typed in its field."""
import sys
import time

sys.path.insert(0, __import__("os").path.dirname(__file__))
from xharness import Helper, Xvfb, click, find, tree, window_by_title  # noqa: E402

prog = sys.argv[1]
x = Xvfb()
h = None
try:
    h = Helper(prog, x)
    assert h.read(1) == b"S"
    h.call("textfield id 1")
    assert h.sync_err() == ["Problem with command: 'textfield' 'id 1'"]
    h.call("warn 1")
    h.call("dialog new type form label Widgets")

    def value(i):
        r = h.call("dialog getvalue %d" % i, 2)
        assert r[0] == str(i)
        return r[1]

    def settles(i, want):
        """After pointer or keyboard input: the value, once the events are in."""
        end = time.time() + 10
        while value(i) != want and time.time() < end:
            time.sleep(0.1)
        return value(i)

    # Sliders: the range is probed by clamping setvalue at both ends.
    h.call("slider id 1 label Plain")
    h.call("slider id 2 min 23 max 23")
    for i, lo, hi in [(1, 0, 100), (2, 20, 30)]:
        assert value(i) == str(lo)
        h.call("setvalue id %d value 1000" % i)
        assert value(i) == str(hi)
        h.call("setvalue id %d value -1000" % i)
        assert value(i) == str(lo)

    # Text fields among choices: a number in range picks the choice.
    h.call("textfield id 3 label T3 choices 3 a b c value 2")
    h.call("textfield id 4 choices 3 a b c value 7")
    assert (value(3), value(4)) == ("b", "7")
    h.call("setvalue id 3 value 'new text'")
    assert value(3) == "new text"
    h.call('setvalue id 3 value "say \\"hi\\""')
    assert value(3) == 'say "hi"'
    h.call("setvalue value ''id 3")  # a token may follow a quote directly
    assert value(3) == ""

    # Check boxes: set by a yes-word, cleared by anything else.
    h.call("check id 5 label Verbose value yes")
    assert value(5) == "T"
    h.call("setvalue id 5 value no")
    assert value(5) == "F"
    h.call("setvalue id 5 value ON")
    assert value(5) == "T"

    # Radio boxes and option menus: setvalue clamps into the choices.
    h.call("radiobox id 6 name six choices 6 a b c d e f value 2")
    h.call("radiobox id 7 name four choices 4 a b c d")
    h.call("pulldown id 8 choices 3 x y z value 3")
    assert (value(6), value(7), value(8)) == ("2", "1", "3")
    for v, want in [("0", "1"), ("99", "6"), ("4", "4")]:
        h.call("setvalue id 6 value " + v)
        assert value(6) == want, v
    h.call("setvalue id 8 value 1")
    assert value(8) == "1"

    # Lists: fifteen items show ten, like ten; nine show fewer.
    h.call("list id 9 name l15 choices 15 %s" % " ".join("i%d" % k for k in range(15)))
    h.call("list id 10 name l10 choices 10 %s" % " ".join("j%d" % k for k in range(10)))
    h.call("list id 11 name l9 choices 9 %s" % " ".join("k%d" % k for k in range(9)))
    h.call("setvalue id 9 value 14")
    assert value(9) == "14"
    e = h.sync_err(); assert e == [], e

    h.call("dialog post")
    win = window_by_title(x, "Widgets")
    time.sleep(0.3)
    h.call("warn -1")
    h.call("dump currdlg")
    nodes = tree(h.sync_err())
    h.call("warn 1")
    heights = [find(nodes, "list", under=n)["h"] for n in ("l15", "l10", "l9")]
    assert heights[0] == heights[1] > heights[2], heights
    for name, cols in [("six", 2), ("four", 1)]:
        xs = {find(nodes, "choice%03d" % j, under=name)["x"] for j in range(6 if cols == 2 else 4)}
        assert len(xs) == cols, (name, xs)

    # Typing the start of an item and Return selects and completes it.
    h.call("dialog unpost")
    h.call("dialog new type form label Typing")
    h.call("list id 12 name pets label Pet choices 3 dog car care")
    h.call("radiobox id 16 name rb choices 3 r s t")
    h.call("dialog post")
    win = window_by_title(x, "Typing")
    time.sleep(0.3)
    h.call("warn -1")
    h.call("dump currdlg")
    nodes = tree(h.sync_err())
    h.call("warn 1")
    field = [n for n in nodes if n["name"] == "pets" and n["cls"] == "XmTextField"][0]
    x.run("xdotool", "windowfocus", "--sync", str(win))
    click(x, win, field)
    x.run("xdotool", "key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "type", "ca")
    x.run("xdotool", "key", "Return")
    assert settles(12, "2") == "2"
    # The field now holds the whole item "car": one more letter makes "care".
    click(x, win, field)
    x.run("xdotool", "key", "End", "type", "e")
    x.run("xdotool", "key", "Return")
    assert settles(12, "3") == "3"
    # Clicking a radio choice and a list item moves the selected positions.
    click(x, win, find(nodes, "choice002", under="rb"), dx=8)
    assert settles(16, "3") == "3"
    lst = find(nodes, "list", under="pets")
    x.run("xdotool", "mousemove", "--window", str(win), str(lst["ax"] + 10), str(lst["ay"] + 5),
          "sleep", "0.1", "click", "1")
    assert settles(12, "1") == "1"

    # Bad ids and keywords.
    h.call("setvalue id 99 value 1")
    h.call("setvalue id 0 value 1")
    h.call("slider id 13 colour red")
    h.call("separator id 14 value x")
    h.call("setvalue id 14 value x")
    h.call("radiobox id 15")
    assert h.sync_err() == [
        "Bad widget ID: 99", "", "Problem with command: 'setvalue' 'id 99 value 1'",
        'Bad command: "slider colour"', "Problem with command: 'slider' 'id 13 colour red'",
        "Warning : Widget 14(separator) doesn't accept new values.", "",
        "Warning : No 'choices' specified for 'radiobox' command."]
    h.call("dialog destroy")
    h.call("slider")
    assert h.sync_err() == ["Warning : No dialog selected.", "Problem with command: 'slider' ''"]
    h.send("quit")
    assert h.wait_exit() == 0
    print("ok")
finally:
    if h:
        h.close()
    x.close()
