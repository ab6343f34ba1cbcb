"""Vi editing through lineed on a pseudo-terminal (vi is the default style)."""
from harness import ESC, Session, ctrl, run_tests

UP = ESC + "[A"
DOWN = ESC + "[B"


def esc(s, typed=""):
    """Types text and ESC, and waits until the editor has shown the text:
    control mode follows."""
    s.send(typed + ESC)
    if typed:
        s.expect(typed)


def session(**kw):
    s = Session(style=None, **kw)  # no style variable: vi
    s.prompt()
    return s


def test_typing_and_counts():
    s = session()
    try:
        s.line("plain line\r", "plain line")
        esc(s, "abcdef")
        s.line("0" + "3x" + "\r", "def")
        esc(s, "a b c d e f g h")
        s.line("0" + "2d3w" + "\r", "g h")       # six words
        esc(s, "abc def")
        s.line("$" + "d$" + "\r", "abc de")              # d$ on the last character
        esc(s, "abc def")
        s.line("0" + "cwxy" + ESC + "\r", "xy def")     # cw keeps the blank
        esc(s, "abc def")
        s.line("0" + "dw" + "\r", "def")                # dw does not
        esc(s, "abcdef")
        s.line("0" + "x.." + "\r", "def")               # "." repeats
        esc(s, "x")
        s.line("3aab" + ESC + "." + "\r", "xabababab")        # "." with a's count
        esc(s, "a-b-c-d")
        s.line("0" + "df-" + "." + "\r", "c-d")         # df- repeated, no new key read
        esc(s, "abc")
        s.line("d0l" + "\r", "ab")                         # d0: 0 is a count, l the motion
    finally:
        s.close()


def test_undo():
    s = session()
    try:
        esc(s, "abc")
        s.line("x" + "u" + "\r", "abc")
        esc(s, "abc")
        s.line("x" + "uu" + "\r", "ab")
        esc(s, "abc")
        s.line("u" + "\r", "abc")        # nothing to undo: the bell
    finally:
        s.close()


def test_history_browse_and_search():
    s = session()
    try:
        for w in ("apple one", "banana", "apple two"):
            s.line(w + "\r", w)
        esc(s)
        s.line("kk" + "\r", "banana")
        esc(s)
        s.line("kkkj" + "\r", "apple two")
        s.line("xyz" + UP + "\r", "apple two")                      # the up arrow while typing
        esc(s)
        s.line("k" * 20 + "\r", "apple one")                  # the oldest: the bell, line kept
        for w in ("cat one", "dog", "cat two", "cat three"):
            s.line(w + "\r", w)
        esc(s)
        s.line("/cat\r" + "n" + "\r", "cat two")           # newest older match, then the next
        esc(s)
        s.line("/cat\r" + "nnN" + "\r", "cat three")       # N goes the other way
    finally:
        s.close()


def test_comment_and_last_word():
    s = session()
    try:
        s.line("first second third\r", "first second third")
        esc(s, "abc")
        s.line("#", "#abc")
        s.line("first second third\r", "first second third")
        esc(s)
        s.line("_" + "!\r", " third!")
        s.line("first second third\r", "first second third")
        esc(s)
        s.line("2_" + "!\r", " second!")
    finally:
        s.close()


def test_erase_in_input_mode():
    s = session()
    try:
        # erasing stops at the insertion start (the bell)
        esc(s, "abc")
        s.line("a" + "de" + "\x7f" + "\x7f" + "\x7f" + "X\r", "abcX")
        esc(s, "abc")
        s.line("A" + " def" + ctrl("w") + "g\r", "abc g")
    finally:
        s.close()


def test_end_of_file_and_eof_key():
    s = session()
    try:
        s.line("abc" + ctrl("d") + "def\r", "abcdef")   # after text: the text without a line end
        s.send(ctrl("d"))                                # on an empty line: end of input
        s.p.expect(__import__("pexpect").EOF)
        s.p.close()
        assert s.p.exitstatus == 0, s.p.exitstatus
    finally:
        s.close()


def test_long_line_reaches_the_child_whole():
    # 399 bytes, longer than the editing room: pasted at the prompt, and
    # typed in input mode after editing began (ESC, then A)
    line = "".join("%d," % i for i in range(140))[:399]
    s = session()
    try:
        s.line(line + "\r", line)
        esc(s, "abc")
        s.line("A" + line + "\r", "abc" + line)
        s.line("short\r", "short")
    finally:
        s.close()


run_tests([test_typing_and_counts, test_undo, test_history_browse_and_search, test_comment_and_last_word,
           test_erase_in_input_mode, test_end_of_file_and_eof_key, test_long_line_reaches_the_child_whole])
