"""Text beyond ASCII at lineed's prompt under tmux in a UTF-8 locale: what
the screen shows (characters in their own columns, the cursor on the right
column) and the bytes the child receives, in emacs and vi editing."""
import atexit
import os
import subprocess
import tempfile
import shutil
import time

from harness import CHILD, PY, T, lineed_path, run_tests

SOCK = "lineed_utf8_%d" % os.getpid()
# tmux leaves its server's socket file behind when the server ends: removed at exit.
atexit.register(lambda: os.path.exists(SOCKET_PATH) and os.unlink(SOCKET_PATH))
SOCKET_PATH = os.path.join(os.environ.get("TMUX_TMPDIR") or "/tmp", "tmux-%d" % os.getuid(), SOCK)


def tmux(*args):
    return subprocess.run(["tmux", "-u", "-L", SOCK] + list(args), capture_output=True, text=True, timeout=T)


def screen():
    return tmux("capture-pane", "-p", "-J", "-S", "-300", "-t", "u").stdout


def cursor_x():
    return int(tmux("display-message", "-p", "-t", "u", "#{cursor_x}").stdout.strip())


def wait_for(text, count=1):
    end = time.time() + T
    while time.time() < end:
        if screen().count(text) >= count:
            return
        time.sleep(0.05)
    raise AssertionError("did not see %r (%d times) on:\n%s" % (text, count, screen()))


def wait_prompt(count):
    """Waits for the prompt after the child's count - 1 answers."""
    end = time.time() + T
    while time.time() < end:
        lines = screen().split("\n")
        answers = [i for i, l in enumerate(lines) if l.startswith("hex:")]
        after = answers[count - 2] + 1 if count > 1 and len(answers) >= count - 1 else 0
        if (count == 1 or len(answers) >= count - 1) and any(l.startswith(">") for l in lines[after:]):
            return
        time.sleep(0.05)
    raise AssertionError("no prompt %d on:\n%s" % (count, screen()))


def keys(*k):
    tmux("send-keys", "-t", "u", *k)


def text(s):
    tmux("send-keys", "-t", "u", "-l", s)


def settle():
    """Waits until the pane stops changing (the editor has drawn)."""
    last = None
    for _ in range(100):
        now = (screen(), cursor_x())
        if now == last:
            return now[0]
        last = now
        time.sleep(0.08)
    return last[0]


def prompt_line():
    lines = [l for l in settle().split("\n") if l.startswith(">")]
    return lines[-1].rstrip()


class Editor:
    def __init__(self, style, width=60):
        self.d = tempfile.mkdtemp(prefix="lineed_utf8_")
        env = "env -i PATH=/usr/bin:/bin HOME=%s TERM=screen LANG=C.UTF-8 LC_ALL=C.UTF-8 S_LINEEDITOR=%s " \
              "CHILD_HEX=1 COLUMNS=%d" % (self.d, style, width)
        for attempt in range(3):
            r = tmux("new-session", "-d", "-s", "u", "-x", str(width), "-y", "20", "-c", self.d,
                     "%s %s %s %s" % (env, lineed_path(), PY, CHILD))
            if r.returncode == 0:
                break
            time.sleep(0.5)
        else:
            raise AssertionError("tmux could not start a session: %s" % r.stderr)
        try:
            wait_prompt(1)
        except Exception:
            self.close()
            raise
        self.n = 0

    def enter(self, expect):
        """Ends the line; the child must have received exactly these bytes."""
        keys("Enter")
        self.n += 1
        want = "hex:" + expect.encode().hex()
        end = time.time() + T
        while time.time() < end:
            got = [l.strip() for l in screen().split("\n") if l.startswith("hex:")]
            if len(got) >= self.n:
                assert got[self.n - 1] == want, (expect, got[self.n - 1], bytes.fromhex(got[self.n - 1][4:]))
                wait_prompt(self.n + 1)
                return
            time.sleep(0.05)
        raise AssertionError("no answer for %r on:\n%s" % (expect, screen()))

    def close(self):
        tmux("kill-server")
        shutil.rmtree(self.d, ignore_errors=True)


def check(line, col):
    got = prompt_line()
    assert got == "> " + line, (got, "> " + line)
    assert cursor_x() == col, (cursor_x(), col, line)


def test_emacs_typing_moving_deleting():
    e = Editor("emacs")
    try:
        text('x <- "café"')
        check('x <- "café"', 13)
        e.enter('x <- "café"')
        text("Größe")                         # cursor moves and backspace by character
        keys("Left", "Left")
        check("Größe", 5)
        keys("BSpace")
        check("Grße", 4)
        e.enter("Grße")
        text("a€b")
        keys("C-a", "C-f", "C-d")             # ^D deletes the whole €
        check("ab", 3)
        e.enter("ab")
        text("漢字x")                          # wide characters take two columns
        keys("Left")
        check("漢字x", 6)
        text("y")
        check("漢字yx", 7)
        keys("C-b", "C-b")
        check("漢字yx", 4)
        keys("Home")
        check("漢字yx", 2)
        keys("End")
        check("漢字yx", 8)
        e.enter("漢字yx")
        text("é😀")                            # ^T exchanges whole characters
        keys("C-a", "C-t")
        check("😀é", 4)
        e.enter("😀é")
        # Word moves: letters and digits are ASCII ones, and no move or
        # deletion stops inside a character.
        text("ab çd€ ef")
        keys("Escape", "b", "Escape", "b")
        check("ab çd€ ef", 6)
        keys("Escape", "d")
        check("ab ç€ ef", 6)
        keys("C-l")                          # redraw
        check("ab ç€ ef", 6)
        e.enter("ab ç€ ef")
    finally:
        e.close()


def test_emacs_history_and_search():
    e = Editor("emacs")
    try:
        text('plot(main = "Größe")')
        e.enter('plot(main = "Größe")')
        text("x")
        e.enter("x")
        keys("Up", "Up")
        check('plot(main = "Größe")', 22)
        keys("Left", "Left", "Left", "Left", "BSpace")
        check('plot(main = "Grße")', 17)
        e.enter('plot(main = "Grße")')
        keys("C-r")
        text("ö")
        keys("Enter")
        check('plot(main = "Größe")', 22)
        e.enter('plot(main = "Größe")')
    finally:
        e.close()


def test_emacs_long_line_scrolls():
    # COLUMNS 30: a window of 27 columns, the marker in column 27; the
    # window moves by half its width and never shows half a wide character.
    e = Editor("emacs", width=30)
    try:
        s = "é" * 20 + "漢" * 10 + "ü" * 5
        text(s)
        settle()
        assert screen().split("\n")[0].rstrip() == "漢" * 7 + "ü" * 5 + " " * 8 + "<", screen()
        assert cursor_x() == 19
        keys("Home")
        check("é" * 20 + "漢" * 2 + " >", 2)
        keys("Escape", "2", "1", "C-f")      # onto the second 漢, the window unmoved
        check("é" * 20 + "漢" * 2 + " >", 24)
        keys("Escape", "3", "C-f")           # past the window's end: it moves
        settle()
        assert screen().split("\n")[0].rstrip() == "é" * 5 + "漢" * 10 + "üü*", screen()
        assert cursor_x() == 13, cursor_x()
        e.enter(s)
    finally:
        e.close()


def test_vi_commands_keep_characters():
    # The bytes the child receives after vi control-mode moves and deletions
    # over multibyte characters: whole characters only.
    e = Editor("vi")
    try:
        for typed, cmds, want in [
                ("Größe", ["Escape", "h", "x"], "Gröe"),
                ("漢字", ["Escape", "X"], "字"),
                ("a€b", ["Escape", "0", "l", "x"], "ab"),
                ("a€b", ["Escape", "0", "2", "l", "x"], "a€"),
                ("äöü", ["Escape", "$", "h", "x"], "äü"),
                ("déjà vu", ["Escape", "0", "l", "l", "x"], "déà vu"),
                ("Größe", ["Escape", "0", "l", "l", "i", "=€"], "Gr€öße"),
                # f, t, F and r take a typed multibyte character whole
                ('plot(main = "Größe")', ["Escape", "0", "f", "=ß", "r", "s"], 'plot(main = "Gröse")'),
                ("Größe", ["Escape", "0", "f", "=ö", "r", "=ü"], "Grüße"),
                ("aßbßc", ["Escape", "0", "f", "=ß", "\\;", "x"], "aßbc"),
                ("aßbßc", ["Escape", "0", "t", "=ß", "x"], "ßbßc"),
                ("aßbßc", ["Escape", "F", "=ß", "x"], "aßbc"),
                ("aßbßc", ["Escape", "T", "=ß", "x"], "aßbß"),
                ("漢字", ["Escape", "r", "=語"], "漢語")]:
            text(typed)
            for k in cmds:
                if k.startswith("="):
                    text(k[1:])
                else:
                    keys(k)
            e.enter(want)
    finally:
        e.close()


def test_vi_display():
    e = Editor("vi")
    try:
        text("Größe")
        check("Größe", 7)
        keys("BSpace")                       # input-mode erase takes the whole ß... e
        check("Größ", 6)
        keys("BSpace")
        check("Grö", 5)
        text("ße")
        keys("Escape", "h")                  # the key after ESC is read before ESC acts
        check("Größe", 5)
        keys("x")
        check("Gröe", 5)
        keys("0", "l", "a")
        text("€")
        check("Gr€öe", 5)
        keys("Escape", "l")
        check("Gr€öe", 5)
        e.enter("Gr€öe")
        text("漢字")
        check("漢字", 6)
        keys("Escape", "h")
        check("漢字", 2)
        keys("a")
        text("x")
        check("漢x字", 5)
        keys("Escape", "l")
        check("漢x字", 5)
        keys("C-l")
        settle()
        assert cursor_x() == 5, cursor_x()
        e.enter("漢x字")
        keys("k")                            # history: the line comes back whole
        keys("Escape", "k")
        check("漢x字", 2)
        keys("$", "X")
        check("漢字", 4)
        e.enter("漢字")
    finally:
        e.close()


def test_vi_long_line_scrolls():
    # COLUMNS 30, prompt "> ": a window of 25 columns right of the prompt,
    # the marker right of it; no half of a wide character is drawn.
    e = Editor("vi", width=30)
    try:
        s = "é" * 20 + "漢" * 10 + "ü" * 5
        text(s)
        settle()
        line = screen().split("\n")[0].rstrip()
        assert "\ufffd" not in line and "^" not in line, line
        keys("Escape", "0")
        check("é" * 20 + "漢" * 2 + " >", 2)
        keys("$")
        settle()
        line = screen().split("\n")[0]
        assert line.startswith("> ") and "\ufffd" not in line and "^" not in line, line
        e.enter(s)
    finally:
        e.close()


if __name__ == "__main__":
    run_tests([test_emacs_typing_moving_deleting, test_emacs_history_and_search, test_emacs_long_line_scrolls,
               test_vi_commands_keep_characters, test_vi_display, test_vi_long_line_scrolls])
