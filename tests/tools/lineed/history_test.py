"""The history file, byte by byte, and its sharing between lineed processes."""
import os
import shutil
import stat
import tempfile

import pexpect
from harness import ESC, Session, ctrl, run_tests


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test_new_file_and_records():
    s = Session(style="emacs")
    try:
        s.prompt()
        s.send("x")           # the first key opens the history
        s.send("\x7f")
        s.line("\r", "")
        assert read(s.hist) == b"\x81\x01", read(s.hist)
        assert stat.S_IMODE(os.stat(s.hist).st_mode) == 0o600
        s.line("ab\r", "ab")                         # 6 bytes: no padding
        assert read(s.hist) == b"\x81\x01ab\n\0", read(s.hist)
        s.line("abc\r", "abc")                       # odd end: one padding byte
        assert read(s.hist) == b"\x81\x01ab\n\0abc\n\0\0", read(s.hist)
        s.line("   \r", "   ")                        # blanks only: not recorded
        s.line("de  \t \r", "de  \t ")                # trailing blanks dropped
        assert read(s.hist) == b"\x81\x01ab\n\0abc\n\0\0de\n\0", read(s.hist)
    finally:
        s.close()


def test_marker_past_8192():
    d = tempfile.mkdtemp(prefix="lineed_hist_")
    s = Session(style="emacs", tmp=d)
    try:
        s.prompt()
        n = 0
        while True:
            n += 1
            text = "%03d" % n + "x" * 200
            s.line(text + "\r", text)
            if len(read(s.hist)) > 8192:
                break
        data = read(s.hist)
        # the file ended with the marker of the next command, number n + 1
        number = n + 1
        mark = bytes([0x82, 0, number >> 16 & 255, number >> 8 & 255, number & 255, 0])
        assert data.endswith(mark), data[-20:]
        s.line("after\r", "after")
        data = read(s.hist)
        nxt = number + 1
        mark2 = bytes([0x82, 0, nxt >> 16 & 255, nxt >> 8 & 255, nxt & 255, 0])
        assert data.endswith(mark + b"after\n\0\0" + mark2), data[-30:]   # padding, then the next marker
        # a new process indexes from the end and reaches the commands
        s.close()
        s2 = Session(style="emacs", tmp=d)
        s2.prompt()
        s2.line("\x10\x10\x10\r", "%03d" % n + "x" * 200)   # ^P ^P ^P: past "exit" and "after"
        s2.close()
    finally:
        s.close()
        __import__("shutil").rmtree(d, ignore_errors=True)


def test_two_processes_share():
    a = Session(style="emacs")
    b = Session(style="emacs", tmp=a.tmp)
    try:
        a.prompt()
        b.prompt()
        a.line("from a\r", "from a")
        b.line("from b\r", "from b")               # b indexes a's line before recording
        b.line("\x10\x10\r", "from a")             # ^P ^P in b: a's command
        a.line("again\r", "again")                 # a records and so indexes b's lines
        a.line("\x10\x10\x10\r", "from b")
        data = read(a.hist)
        assert data.count(b"from a\n\0") == 2 and data.count(b"from b\n\0") == 2, data
    finally:
        a.close()
        b.close()


def test_foreign_file_left_alone():
    d = tempfile.mkdtemp(prefix="lineed_hist_")
    path = os.path.join(d, "notes.txt")
    with open(path, "w") as f:
        f.write("my notes\n")
    os.chmod(path, 0o644)
    s = Session(style="emacs", env={"S_CLHISTFILE": path}, tmp=d)
    try:
        s.expect("is not a history file")          # said before the first prompt
        s.prompt()
        s.send("x")
        s.send("y\r")
        s.expect("echo:[xy]")
        s.prompt()
        s.line("\x10\r", "xy")                      # the temporary history works
        assert read(path) == b"my notes\n"
        assert stat.S_IMODE(os.stat(path).st_mode) == 0o644
    finally:
        s.close()
    # a symbolic link is not followed
    link = os.path.join(d, "link")
    target = os.path.join(d, "target")
    os.symlink(target, link)
    s = Session(style="emacs", env={"S_CLHISTFILE": link}, tmp=d)
    try:
        s.prompt()
        s.line("z\r", "z")
        assert not os.path.exists(target)
    finally:
        s.close()
    import shutil
    shutil.rmtree(d, ignore_errors=True)


def test_no_home_and_no_history():
    s = Session(style="emacs", env={"HOME": None})
    try:
        s.prompt()
        s.line("one\r", "one")
        s.line("\x10\r", "one")                     # a temporary history
        assert not any(n.endswith("_history") for n in os.listdir(s.tmp))
    finally:
        s.close()
    s = Session(style="emacs", env={"S_CLNOHIST": "1", "S_CLHISTFILE": "/nonexistent/x"})
    try:
        s.prompt()
        s.line("one\r", "one")
        assert not os.path.exists(s.hist)
    finally:
        s.close()


def test_unusable_history_said_before_the_first_prompt():
    # HOME naming a folder that is not there: the warning comes on a line
    # of its own above the child's first prompt, and the typed line is not
    # mixed with it
    s = Session(style="emacs", env={"HOME": "/nonexistent/home"})
    try:
        before = s.expect("> ")
        assert b"lineed: can't open history file /nonexistent/home/.python3_history: No such file or directory;" \
            b" using a temporary history\r\n" in before, before
        s.line("one\r", "one")
        s.line("\x10\r", "one")                     # a temporary history
    finally:
        s.close()


def test_history_size():
    s = Session(style="emacs", env={"S_CLHISTSIZE": "3"})
    try:
        s.prompt()
        for w in ("c1", "c2", "c3", "c4"):
            s.line(w + "\r", w)
        # at most 3 commands back: ^P five times stops at c2 with the bell
        s.line("\x10" * 5 + "\r", "c2")
    finally:
        s.close()


def test_file_size_limit_keeps_records_whole():
    # Under a file-size limit of 2048 bytes (512-byte blocks) the command
    # that does not fit is taken back whole: the file holds only whole
    # commands, and a later session's commands follow the last of them.
    # lineed runs with SIGXFSZ at its default (this test's Python ignores
    # it, and children inherit that): the limit does not end it.
    d = tempfile.mkdtemp(prefix="lineed_hist_")
    s = Session(style="emacs", tmp=d, pre="ulimit -f 4", launcher=["env", "--default-signal=XFSZ"])
    typed = []
    try:
        s.prompt()
        for n in range(16):
            text = "%03d" % n + "x" * 150
            typed.append(text)
            s.line(text + "\r", text)
        assert s.p.isalive()
    finally:
        s.close()
    s = Session(style="emacs", tmp=d)
    try:
        s.prompt()
        s.line("after\r", "after")
        data = read(s.hist)
        assert data[:2] == b"\x81\x01", data[:2]
        body = data[2:]
        assert body.endswith(b"after\n\0\0"), body[-40:]
        records = [r.lstrip(b"\0") for r in body.split(b"\n\0")][:-1]
        assert records[-1] == b"after", records[-3:]
        kept = records[:-2]                      # the typed commands that fit, then "exit"
        assert records[-2] == b"exit", records[-3:]
        assert 8 <= len(kept) < 16, len(kept)
        assert kept == [t.encode() for t in typed[:len(kept)]], kept[-2:]
    finally:
        s.close()
        shutil.rmtree(d, ignore_errors=True)


def test_file_cut_inside_a_command():
    # A history file cut short inside a command's text (a copy stopped part
    # way, a crash): the next command recorded is a command of its own, and
    # called back it is what was typed, not joined to the piece before it.
    for cut in (b"\x81\x01ab\n\0cat(1", b"\x81\x01ab\n\0c"):
        d = tempfile.mkdtemp(prefix="lineed_hist_")
        s = Session(style="emacs", tmp=d)
        try:
            with open(s.hist, "wb") as f:
                f.write(cut)
            s.prompt()
            s.line("next\r", "next")
            s.line("\x10\r", "next")                   # ^P calls it back whole
            s.line("\x10\x10\x10\r", cut[6:].decode())  # the piece is a command of its own
            data = read(s.hist)
            assert data.startswith(cut + b"\n\0"), data
        finally:
            s.close()
            shutil.rmtree(d, ignore_errors=True)


def test_recalled_line_cut_at_a_character():
    # A command recorded at a short prompt, called back at a prompt that
    # leaves less room, is cut before the first character that does not
    # fit: never inside a character of UTF-8 text.
    for style, up in (("emacs", ctrl("p") * 2), ("vi", ESC + "kk")):
        d = tempfile.mkdtemp(prefix="lineed_hist_")
        try:
            s = Session(style=style, tmp=d, env={"CHILD_HEX": "1"})
            s.prompt()
            s.send("\u00e9" * 110 + "\r")
            s.expect("hex:" + "c3a9" * 110)
            s.prompt()
            s.close()
            s = Session(style=style, tmp=d, env={"CHILD_HEX": "1", "CHILD_PROMPT": "P" * 41 + "> "})
            s.expect("> ")
            s.send(up)  # behind "exit", the long line
            s.expect("\u00e9".encode())
            s.send("\r")
            s.expect("hex:")
            got = bytes.fromhex(s.expect("\r\n").decode())
            assert 150 < len(got) <= 220 and got == "\u00e9".encode() * (len(got) // 2), (style, len(got), got[-4:])
            s.close()
        finally:
            shutil.rmtree(d, ignore_errors=True)


run_tests([test_recalled_line_cut_at_a_character, test_file_cut_inside_a_command, test_new_file_and_records, test_marker_past_8192, test_two_processes_share, test_foreign_file_left_alone,
           test_no_home_and_no_history, test_unusable_history_said_before_the_first_prompt, test_history_size, test_file_size_limit_keeps_records_whole])
