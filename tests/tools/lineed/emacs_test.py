"""Emacs and gmacs editing through lineed on a pseudo-terminal."""
from harness import ESC, Session, ctrl, run_tests

UP = ESC + "[A"
DOWN = ESC + "[B"
LEFT = ESC + "[D"
RIGHT = ESC + "[C"


def session(style="emacs", **kw):
    s = Session(style=style, **kw)
    s.prompt()
    return s


def test_motion_kill_yank():
    s = session()
    try:
        s.line("world" + ctrl("a") + "hello " + ctrl("e") + "!\r", "hello world!")
        # ^K kills to the end, ^Y yanks it back elsewhere
        s.line("abcdef" + ctrl("a") + ctrl("f") + ctrl("f") + ctrl("k") + ctrl("a") + ctrl("y") + "\r", "cdefab")
        # ^D deletes under the cursor, the erase character before it
        s.line("abcd" + ctrl("b") + ctrl("b") + ctrl("d") + "\x7f\r", "ad")
    finally:
        s.close()


def test_arrows_and_history():
    s = session()
    try:
        s.line("first\r", "first")
        s.line("second\r", "second")
        s.line(UP + UP + "\r", "first")
        s.line(UP + UP + UP + DOWN + "\r", "second")
        # left and right arrows move along the line
        s.line("ac" + LEFT + "b" + RIGHT + "d\r", "abcd")
        # ^P / ^N as well
        s.line(ctrl("p") + ctrl("p") + ctrl("p") + ctrl("n") + "\r", "second")
    finally:
        s.close()


def test_escape_words_and_counts():
    s = session()
    try:
        # the key after ESC is the command: ESC f and ESC b move by words
        s.line("one two three" + ctrl("a") + ESC + "f" + ESC + "f" + "X\r", "one twoX three")
        s.line("one two three" + ESC + "b" + "X\r", "one two Xthree")
        # ESC 3 ^B: three back
        s.line("abcdef" + ESC + "3" + ctrl("b") + "X\r", "abcXdef")
        # ESC d deletes the next word into the kill buffer, and the keys after it act
        s.line("one two" + ctrl("a") + ESC + "d" + ctrl("e") + ctrl("y") + "\r", " twoone")
        s.line("one two" + ctrl("a") + ESC + "d" + "X\r", "X two")
        # ESC and an arrow key's sequence: the arrow acts
        s.line("ac" + ESC + LEFT + "b\r", "abc")
    finally:
        s.close()


def test_count_by_four():
    # ^U multiplies the count by four (the kill character is set elsewhere)
    s = Session(style="emacs", pre="stty kill ^G")
    try:
        s.prompt()
        s.line("a" * 20 + ctrl("a") + ctrl("u") + ctrl("u") + ctrl("f") + "X\r", "a" * 16 + "X" + "a" * 4)
        s.line("abcdef" + ctrl("u") + ctrl("b") + "X\r", "abXcdef")
    finally:
        s.close()


def test_transpose_emacs_and_gmacs():
    s = session("emacs")
    try:
        s.line("ab" + ctrl("a") + ctrl("t") + "X\r", "bXa")       # on the first: exchange, cursor moves on
        s.line("ab" + ctrl("t") + "X\r", "baX")                   # at the end: the two before
        s.line("abc" + ctrl("b") + ctrl("b") + ctrl("t") + "\r", "acb")  # inside: with the next
        s.line("abc" + ctrl("b") + ctrl("t") + "\r", "abc")       # on the last: the bell
    finally:
        s.close()
    s = session("gmacs")
    try:
        s.line("abc" + ctrl("b") + ctrl("t") + "\r", "bac")       # gmacs: always the two before
        s.line("ab" + ctrl("t") + "X\r", "baX")
    finally:
        s.close()


def test_version_text():
    s = session()
    try:
        s.send("abc" + ctrl("v"))
        s.expect("Quilvet version 06/03/86")
        s.send("d\r")           # the key acts on the restored line
        s.expect("echo:[abcd]")
        s.prompt()
    finally:
        s.close()


def test_search_and_operate():
    s = session()
    try:
        for w in ("alpha", "beta", "gamma", "delta"):
            s.line(w + "\r", w)
        s.line(ctrl("r") + "et\r\r", "beta")              # newest match, then accept
        s.line(ctrl("r") + "amm\r" + ctrl("o"), "gamma")  # ^O: accept and take the next
        s.line("!\r", "delta!")                           # the next line starts with delta
        # no match: the bell and the kept line comes back
        s.line("keep" + ctrl("r") + "zzz\r" + "!\r", "keep!")
    finally:
        s.close()


def test_long_prompt_has_room():
    # a prompt of 200 bytes leaves the text its own room
    s = Session(style="emacs", env={"CHILD_PROMPT": "p" * 198 + "> "})
    try:
        s.expect("p" * 198 + "> ")
        s.send("hello\r")
        s.expect("echo:[hello]")
    finally:
        s.close()


def test_full_line_and_bounded_yank():
    s = session()
    try:
        # 255 text bytes fit with the newline: the full line goes to the child
        # as it stands and the 256th key begins the next edited line
        s.line("x" * 256 + "y\r", "x" * 256 + "y")
        # a yank that would not fit rings the bell and leaves the line alone
        s.line("y" * 200 + ctrl("a") + ctrl("k") + ctrl("y") + ctrl("y") + "\r", "y" * 200)
        # search text beyond the room left is refused with the bell
        s.line(ctrl("r") + "z" * 300 + ctrl("g") + "\r" + "ok\r", "ok")
    finally:
        s.close()


def test_kill_character():
    s = session()
    try:
        s.line("abc" + ctrl("u") + "d\r", "d")    # ^U is the kill character here
        s.send("abc" + ctrl("u") + ctrl("u"))      # twice: the terminal kind changes, a line end
        s.expect("\r\n")
        s.line("e" + ctrl("u") + "f\r", "f")
    finally:
        s.close()


run_tests([test_motion_kill_yank, test_arrows_and_history, test_escape_words_and_counts, test_count_by_four,
           test_transpose_emacs_and_gmacs, test_version_text, test_search_and_operate, test_long_prompt_has_room,
           test_full_line_and_bounded_yank, test_kill_character])
