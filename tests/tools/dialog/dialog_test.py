"""pelmoMotif's dialog command: building, posting, waiting for a button or a
window close, values read back, handles, and the refusals that keep a
dialog without work area or with a waiting getbutton safe."""
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
from xharness import Helper, Xvfb, click, find, tree, window_by_title, wm_delete  # noqa: E402

prog = sys.argv[1]
x = Xvfb()
h = None
try:
    h = Helper(prog, x)
    assert h.read(1) == b"S"
    assert h.call("dialog current", 1) == ["0"]
    assert h.call("dialog setcurrent 12345", 1) == ["-1"]

    h.call("warn -1")
    h.call("dialog new type form label TitleYN buttons 2 Yes No")
    d1 = h.call("dialog current", 1)[0]
    assert int(d1) > 0
    h.call("dump currdlg")
    nodes = tree(h.sync_err())
    for b in ("buttonYes", "buttonNo"):
        assert find(nodes, b, under="buttonArea")["cls"] == "XmPushButton"
    assert find(nodes, "workArea")["cls"] == "XmForm"
    assert "TitleYN" not in x.run("xwininfo", "-root", "-tree").stdout  # popped down

    h.call("warn 1")
    h.call("dialog getbutton")
    assert h.sync_err() == ["Warning : Dialog is not displayed.", "Problem with command: 'dialog' 'getbutton'"]
    h.call("dialog post")
    win = window_by_title(x, "TitleYN")
    assert '"TitleYN"' in x.run("xwininfo", "-root", "-tree").stdout

    # A click answers the waiting getbutton; a later click answers nothing.
    h.call("warn -1")
    h.call("dump currdlg")
    no = find(tree(h.sync_err()), "buttonNo")
    h.call("warn 1")
    h.send("dialog getbutton", "B")  # the receipt byte: from here on the helper waits
    assert h.read(1) == b"X"
    # While getbutton waits, the dialog can be neither destroyed nor hidden.
    h.call("dialog destroy")
    h.call("dialog unpost")
    assert h.sync_err() == ["Warning : Dialog is waiting for a button.", "Problem with command: 'dialog' 'destroy'",
                            "Warning : Dialog is waiting for a button.", "Problem with command: 'dialog' 'unpost'"]
    click(x, win, no)
    r = h.reply(); assert r == "No", (r, no, h.err_lines)
    click(x, win, no)
    h.nothing()

    # The window manager's close request answers "DeleteWindow" and hides it.
    h.send("dialog getbutton", "B")  # the receipt byte: from here on the helper waits
    assert h.read(1) == b"X"
    wm_delete(x, win)
    assert h.reply() == "DeleteWindow"
    h.call("dialog getbutton")
    assert h.sync_err() == ["Warning : Dialog is not displayed.", "Problem with command: 'dialog' 'getbutton'"]

    # Too few labels for the button count: five tokens in all.
    h.call("dialog new buttons 3 Yes No")
    assert h.sync_err() == ["Warning : Button count(3) too big for arg count(5)",
                            "Problem with command: 'dialog' 'new buttons 3 Yes No'"]
    # That record stays current, unbuilt: widgets and post are refused.
    h.call("textfield id 1")
    h.call("dialog post")
    assert h.sync_err() == ["Warning : Dialog has no work area", "Problem with command: 'textfield' 'id 1'",
                            "Warning : Dialog has no work area", "Problem with command: 'dialog' 'post'"]
    h.call("dialog destroy")

    # A yesno dialog has no work area.
    h.call("dialog new type yesno")
    h.call("separator")
    assert h.sync_err() == ["Warning : Dialog has no work area", "Problem with command: 'separator' ''"]
    h.call("dialog destroy")

    # Values of a rowcol dialog: text field, separator (skipped), list.
    h.call("dialog new label Values")
    h.call("textfield id 1 label Name value 'some text'")
    h.call("separator")
    h.call("list id 2 choices 3 one two three value 3")
    h.call("warn -1")
    h.call("dump currdlg")
    nodes = tree(h.sync_err())
    h.call("warn 1")
    assert find(nodes, "workArea")["cls"] == "XmRowColumn"
    assert [n["name"] for n in nodes if n["parent"] and n["parent"]["name"] == "buttonArea"] == \
        ["buttonOK", "buttonCancel"]
    assert h.call("dialog getvalues", 5) == ["1", "some text", "2", "3", "-1"]
    assert h.call("dialog getvalue 2", 2) == ["2", "3"]
    assert h.call("dialog getvalue 9", 1) == ["-1"]
    h.call("dialog getvalue x")
    assert h.sync_err() == ["Problem with command: 'dialog' 'getvalue 9'", "Bad widget id 'x'",
                            "Problem with command: 'dialog' 'getvalue x'"]
    d3 = h.call("dialog current", 1)[0]
    assert d3 != d1
    assert h.call("dialog setcurrent " + d1, 1) == [d1]
    assert h.call("dialog current", 1) == [d1]
    h.call("dialog setcurrent 0")
    assert h.call("dialog current", 1) == [d1]
    h.sync_err()
    h.call("dialog destroy")
    assert h.call("dialog current", 1) == ["0"]
    h.call("dialog destroy")
    h.call("dialog getvalues")
    assert h.sync_err() == ["Warning : No dialog selected.", "Problem with command: 'dialog' 'destroy'",
                            "Warning : No dialog selected.", "Problem with command: 'dialog' 'getvalues'"]
    h.call("dialog bogus")
    assert h.sync_err() == ["Warning : Bad 'dialog' command: 'bogus'", "Problem with command: 'dialog' 'bogus'"]
    assert h.call("dialog setcurrent " + d3, 1) == [d3]
    h.send("quit")
    assert h.wait_exit() == 0
    print("ok")
finally:
    if h:
        h.close()
    x.close()
