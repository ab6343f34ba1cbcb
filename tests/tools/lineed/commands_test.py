"""The editing commands of the vi and emacs styles at their edges: huge
counts, multibyte characters under the commands that overwrite, delete and
move, a search text longer than the line's room, history numbers beyond
ten thousand.  Each case is a key sequence and the line the child must
receive, byte for byte (the child shows it in hex)."""
import os
import shutil
import tempfile

import pexpect

from harness import ESC, Session, ctrl, run_tests

LEFT = ESC + "[D"
RIGHT = ESC + "[C"
HOME = ESC + "[H"
END = ESC + "[F"
DELETE = ESC + "[3~"


def received(s):
    s.p.expect(r"hex:([0-9a-f]*)\r?\n", timeout=10)
    line = bytes.fromhex(s.p.match.group(1).decode()).decode("utf-8", "surrogateescape")
    s.prompt()
    return line


def check_table(s, cases):
    bad = []
    for keys, want in cases:
        s.send(keys)
        got = received(s)
        ok = want(got) if callable(want) else got == want
        if not ok:
            bad.append((keys[:60], got[:80], want if not callable(want) else want.__doc__))
    assert not bad, "\n".join(repr(b) for b in bad)


def session(style, **kw):
    env = {"CHILD_HEX": "1"}
    env.update(kw.pop("env", {}))
    s = Session(style=style, env=env, **kw)
    s.prompt()
    return s


def full_line_of(unit):
    def check(got):
        return len(got) >= 240 and got == (unit * 300)[:len(got)]
    check.__doc__ = "a full line of %r" % unit
    return check


def test_vi_multibyte_under_commands():
    # s, R (typed and repeated), erasing in replace mode and ~ take whole
    # characters; so do the arrows and Delete in input mode.
    s = session("vi")
    try:
        check_table(s, [
            ("ééé" + ESC + "0sX" + ESC + "\r", "Xéé"),
            ("ééé" + ESC + "03sX" + ESC + "\r", "X"),
            ("aéb" + ESC + "0lsX" + ESC + "\r", "aXb"),
            ("é" + ESC + "0Rx" + ESC + "\r", "x"),
            ("ab" + ESC + "0Ré" + ESC + "\r", "éb"),
            ("aéb" + ESC + "0Rxyz" + ESC + "\r", "xyz"),
            ("ab" + ESC + "0Rxyz" + ESC + "\r", "xyz"),
            ("éééé" + ESC + "0Rxy" + ESC + "l.\r", "xyxy"),
            ("abcd" + ESC + "0Réü" + ESC + "l.\r", "éüéü"),
            ("éa" + ESC + "0R\x7f" + ESC + "\r", "a"),
            ("éa" + ESC + "0~~\r", "éA"),
            ("aé" + ESC + "0~~~\r", "Aé"),
            ("é" + LEFT + "x\r", "xé"),
            ("aé" + LEFT + LEFT + RIGHT + "x\r", "axé"),
            ("éa" + HOME + DELETE + "\r", "a"),
            ("aé€" + HOME + RIGHT + DELETE + "x\r", "ax€"),
        ])
    finally:
        s.close()


def test_vi_huge_counts():
    s = session("vi")
    try:
        check_table(s, [
            ("abc" + ESC + "0999999999x\r", ""),
            ("abc" + ESC + "999999999x\r", "ab"),       # only the character under the cursor is left of it
            ("a b" + ESC + "05dw\r", ""),
            (ESC + "d$\r", ""),
            ("abc def" + ESC + "999999999bx\r", "bc def"),
            ("abc" + ESC + "0999999999fcx\r", "bc"),   # not enough c's: the find fails, x acts
            ("ab" + ESC + "yy999999999p\r", full_line_of("ab")),
            ("ab" + ESC + "0yl999999999p\r", lambda g: len(g) >= 240 and g == "a" * (len(g) - 1) + "b"),
            ("a" + ESC + "aXY" + ESC + "999999999.\r", lambda g: g.startswith("aXY") and full_line_of("XY")(g[1:])),
            ("abc" + ESC + "0xu.\r", "bc"),             # "." after an undo
            ("abc" + ESC + "xuuuuu\r", "abc"),
            ("abc" + ESC + "xuuuu\r", "ab"),
            (ESC + "rx\r", ""),                         # r on an empty line
            ("abc" + ESC + "yyddP\r", "abc"),             # put before on an empty line
            ("abc" + ESC + "yydd3P\r", "abcabcabc"),
            (ESC + "iab" + ESC + "u.\r", "ab"),           # "." of an insertion on an empty line
            (ESC + "iab" + ESC + "u3.\r", "ababab"),
        ])
    finally:
        s.close()


def test_vi_search_text_longer_than_the_line():
    # The keys of a search text beyond the line's room are refused with the
    # bell; none of them runs as a command ("dd" would delete the line).
    s = session("vi")
    try:
        check_table(s, [
            ("apple one\r", "apple one"),
            ("keep" + ESC + "/" + "z" * 300 + "dd\r\r", "keep"),
            ("keep" + ESC + "/" + "q" * 10000 + "\r\r", "keep"),
            (ESC + "/" + "é" * 200 + "\r\r", ""),
            ("keep" + ESC + "/zzz\r\r", "keep"),         # no match: the bell, the line back
            ("keep" + ESC + "/\r\r", "keep"),            # an empty text and no earlier one
            (ESC + "/app\r\r", "apple one"),
        ])
    finally:
        s.close()


def history_file(path, commands):
    """Writes a history file the way the editor records it: each command,
    a line end, a terminator, padding to an even offset, and past offset
    8192 a marker with the next command's number."""
    b = bytearray([0x81, 1])
    number = 1
    for text in commands:
        b += text.encode() + b"\n\0"
        if len(b) % 2:
            b += b"\0"
        number += 1
        if len(b) > 8192:
            b += bytes([0x82, 0, number >> 16 & 255, number >> 8 & 255, number & 255, 0])
    with open(path, "wb") as f:
        f.write(b)


def test_vi_counts_above_ten_thousand():
    # "G" with a count goes to that command, whatever its number.
    d = tempfile.mkdtemp(prefix="lineed_test_")
    try:
        history_file(os.path.join(d, ".python3_history"), ["c%d" % i for i in range(1, 12051)])
        s = session("vi", tmp=d)
        try:
            check_table(s, [
                (ESC + "12000G\r", "c12000"),
                (ESC + "12050G\r", "c12050"),
                (ESC + "11900G\r", ""),                  # older than the history reaches: the bell
                (ESC + "999999999G\r", ""),
            ])
        finally:
            s.close()
    finally:
        shutil.rmtree(d, ignore_errors=True)


def test_emacs_counts_do_not_wrap():
    # ^U multiplies the count by four; far beyond the line it still means
    # "as far as it goes" (the kill character is moved off ^U).
    s = session("emacs", pre="stty kill ^G")
    try:
        check_table(s, [
            ("abc" + ctrl("a") + ctrl("u") * 16 + ctrl("f") + "X\r", "abcX"),
            ("abc" + ctrl("a") + ctrl("u") * 40 + ctrl("f") + "X\r", "abcX"),
            ("abc" + ctrl("a") + ESC + "3" + ctrl("u") * 15 + ctrl("f") + "X\r", "abcX"),
            ("abc" + ctrl("a") + ESC + "999999999999" + ctrl("f") + "X\r", "abcX"),
            ("abc" + ESC + "999999999999" + ctrl("b") + "X\r", "Xabc"),
            ("abcdef" + ctrl("a") + ESC + "999999999" + ctrl("k") + "\r", ""),
            ("abc" + ctrl("k") + ctrl("y") + "\r", "abc"),        # ^K at the end, ^Y of nothing
            (ctrl("y") + "x\r", "x"),
            ("a" + ctrl("a") + ctrl("t") + "\r", "a"),             # transpose without two characters
            ("ab" + ctrl("a") + ctrl("t") + "\r", "ba"),
            ("éb" + ctrl("t") + "\r", "bé"),
            ("foo.bar baz" + ctrl("a") + ESC + "f" + ESC + "f" + "X\r", "foo.barX baz"),
            ("keep" + ctrl("r") + "z" * 300 + "\r\r", "keep"),
            ("a" * 250 + ESC + "5\x7f" + ctrl("y") + ctrl("y") + ctrl("y") + "\r", "a" * 255),
        ])
    finally:
        s.close()


def test_emacs_multibyte_keys():
    # A multibyte character after a backslash is text; ^] seeks it whole;
    # ^X followed by one drops it whole.
    s = session("emacs")
    try:
        check_table(s, [
            ("a\\é\r", "a\\é"),
            ("\\" + ctrl("a") + "\r", ctrl("a")),             # a control character replaces the backslash
            ("aébéc" + ctrl("a") + ctrl("]") + "éX\r", "aXébéc"),
            ("aébéc" + ctrl("]") + "éX\r", "aXébéc"),
            ("aébéc" + ctrl("a") + ctrl("]") + "€X\r", "Xaébéc"),  # not there: the cursor stays
            ("ab" + ctrl("x") + "éX\r", "abX"),
            # ESC d, ESC c and ESC DEL count the characters to the word's end
            # or start, and a count before ^K is a position in characters
            ("é abc def" + ctrl("a") + ESC + "d\r", " def"),
            ("é abc def" + ctrl("a") + ESC + "cX\r", "é ABCX def"),
            ("abc dé" + ESC + "\x7f\r", "abc "),
            ("éé" + ctrl("a") + ESC + "1" + ctrl("k") + "\r", "é"),
            ("éé" + ESC + "1" + ctrl("k") + "\r", "é"),
            # the mark, left inside a character by an insertion before it
            ("aé" + ctrl("a") + ctrl("f") + ESC + " " + ctrl("a") + "é" + ctrl("x") + ctrl("x") + "X\r", "Xéaé"),
            ("aé" + ctrl("a") + ctrl("f") + ESC + " " + ctrl("a") + "é" + ctrl("w") + "\r", "aé"),
        ])
    finally:
        s.close()


run_tests([test_vi_multibyte_under_commands, test_emacs_multibyte_keys, test_vi_huge_counts, test_vi_search_text_longer_than_the_line,
           test_vi_counts_above_ten_thousand, test_emacs_counts_do_not_wrap])
