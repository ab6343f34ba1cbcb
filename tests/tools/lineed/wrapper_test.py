"""The lineed wrapper on a pseudo-terminal: terminal checks, editing
toggle, raw and no-echo input, signals, exit paths and the terminal state."""
import atexit
import shutil
import os
import signal
import subprocess
import tempfile

import pexpect
from harness import CHILD, ESC, PY, T, Session, ctrl, lineed_path, run_tests


def test_redirected_input():
    r = subprocess.run([lineed_path(), PY, CHILD], stdin=subprocess.DEVNULL, capture_output=True, timeout=T)
    assert r.returncode == 1, r.returncode
    assert r.stderr == b"lineed: stdin and stdout must be a terminal\n", r.stderr
    assert r.stdout == b"", r.stdout


def test_usage():
    p = pexpect.spawn(lineed_path(), ["-x", PY, CHILD], timeout=T)
    p.expect_exact(b"usage: lineed program")
    p.expect(pexpect.EOF)
    p.close()
    assert p.exitstatus == 1, p.exitstatus


def test_editor_names():
    # VISUAL naming an emacs gives emacs (^A moves to the start); a name
    # ending in vim is no style, so vi stays (^A is typed text there)
    for env, keys, echo in (({"VISUAL": "/opt/bin/xemacs"}, "bc" + ctrl("a") + "a\r", "abc"),
                            ({"EDITOR": "vim"}, "bc" + ctrl("v") + ctrl("a") + "\r", "bc\x01"),
                            ({"VISUAL": "gmacs", "S_LINEEDITOR": "emacs"}, "ab" + ctrl("a") + ctrl("t") + "\r", "ba")):
        s = Session(style=None, env=env)
        try:
            s.prompt()
            s.line(keys, echo)
        finally:
            s.close()


def test_toggle_sequence():
    s = Session(style="emacs")
    try:
        s.prompt()
        s.line("~~;1\r", "")            # editing off; the newline reaches the child
        s.line("ab\x01c\r", "ab\x01c")   # ^A is now a plain byte
        s.send("~~;1")                   # editing back on, typed byte by byte
        s.line("bc" + ctrl("a") + "a\r", "abc")
        s.line("~~;1\r", "")
        s.line("~~x\r", "~~x")            # not the toggle: all bytes pass
    finally:
        s.close()


def test_default_program_and_initial_setting():
    # no program and SHELL unset: sh runs
    s = Session(style="emacs", env={"SHELL": None, "PS1": "$ "}, program=[])
    try:
        s.expect("$ ")
        s.send("echo hi$((40+2))\r")
        s.expect("hi42")
        s.send("exit\r")
        s.p.expect(pexpect.EOF)
    finally:
        s.close()
    # -m 0: editing starts off (^A is a byte); the toggle turns it on
    s = Session(style="emacs", args=["-m", "0"])
    try:
        s.prompt()
        s.line("b" + ctrl("a") + "\r", "b\x01")
        s.send("~~;1")
        s.line("bc" + ctrl("a") + "a\r", "abc")
    finally:
        s.close()


def test_raw_and_noecho_child():
    s = Session(style="emacs")
    try:
        s.prompt()
        s.send("raw\r")
        s.expect("raw> ")
        s.send(ctrl("a") + "x" + ESC)    # raw: every key as it is
        s.expect("raw:0178" + "1b")
        s.prompt()
        s.send("noecho\r")
        s.expect("secret: ")
        s.send("hidden" + ctrl("a") + "\r")
        s.expect("secret:[hidden\x01]")
        assert b"hidden" not in s.p.before, s.p.before
        s.prompt()
        s.line("after\r", "after")
        s.send("exit\r")
        s.p.expect(pexpect.EOF)
        with open(s.hist, "rb") as f:
            data = f.read()
        assert b"hidden" not in data and b"after" in data, data
    finally:
        s.close()


def test_interrupt_reaches_child():
    for style in ("emacs", "vi"):
        s = Session(style=style)
        try:
            s.prompt()
            s.send("loop\r")
            s.expect("looping")
            s.send(ctrl("c"))
            s.expect("SIGINT")
            s.prompt()
            s.send("abc" + ctrl("c"))      # while editing: the line is dropped
            s.expect("SIGINT")
            s.line("ok\r", "ok")
            # A line longer than one edit's buffer: its start, already handed
            # to the child's terminal, is dropped with the rest.
            s.send("x" * 697 + "END")
            s.expect("END")  # the editor has taken it all
            s.send(ctrl("c"))
            s.expect("SIGINT")
            s.line("ok\r", "ok")
            s.send("y" * 700 + "\r")
            s.expect("echo:[" + "y" * 700 + "]")  # without an interrupt it arrives whole
            s.prompt()
        finally:
            s.close()


def stty_run(lineed_args, keys=None, signal_lineed=None, style="emacs"):
    """Runs lineed under sh on a pseudo-terminal with `stty -g` before and
    after; returns (before, after, status of lineed)."""
    d = tempfile.mkdtemp(prefix="lineed_stty_")
    atexit.register(shutil.rmtree, d, True)
    script = ("stty -g > %s/before; S_LINEEDITOR=%s HOME=%s %s %s; echo $? > %s/status; stty -g > %s/after" %
              (d, style, d, lineed_path(), lineed_args, d, d))
    p = pexpect.spawn("/bin/sh", ["-c", script], timeout=T, cwd=d)
    try:
        p.expect_exact(b"> ")
        if signal_lineed:
            out = subprocess.run(["pgrep", "-P", str(p.pid), "-f", "lineed"], capture_output=True, text=True).stdout
            pid = int(out.split()[0])
            os.kill(pid, signal_lineed)
        for k in keys or []:
            p.send(k)
        p.expect(pexpect.EOF)
    finally:
        p.close(force=True)

    def read(name):
        with open(os.path.join(d, name)) as f:
            return f.read().strip()
    result = read("before"), read("after"), read("status")
    subprocess.run(["rm", "-rf", d])
    return result


def test_terminal_restored_on_every_exit():
    child = "%s %s" % (PY, CHILD)
    cases = [
        ("exit 3", child, ["exit 3\r"], None, "0"),           # the child's status is not passed on
        ("vi exit", child, ["exit\r"], None, "0"),
        ("end of input", child, [ctrl("d")], None, "0"),
        ("SIGTERM", child, None, signal.SIGTERM, "1"),
        ("cannot execute", "/nonexistent/program", None, None, "1"),
        ("killed child", "/bin/sh -c 'printf \"> \"; kill -9 $$'", None, None, "0"),
    ]
    for name, prog, keys, sig, status in cases:
        style = "vi" if name.startswith("vi") else "emacs"
        if name == "cannot execute":
            before, after, st = stty_run_noprompt(prog)
        else:
            before, after, st = stty_run(prog, keys, sig, style)
        assert before == after, (name, before, after)
        assert st == status, (name, st)


def stty_run_noprompt(prog):
    d = tempfile.mkdtemp(prefix="lineed_stty_")
    atexit.register(shutil.rmtree, d, True)
    script = ("stty -g > %s/before; HOME=%s %s %s; echo $? > %s/status; stty -g > %s/after" %
              (d, d, lineed_path(), prog, d, d))
    p = pexpect.spawn("/bin/sh", ["-c", script], timeout=T, cwd=d)
    p.expect_exact(b"execvp error when trying to create shell")
    p.expect(pexpect.EOF)
    p.close(force=True)
    vals = []
    for n in ("before", "after", "status"):
        with open(os.path.join(d, n)) as f:
            vals.append(f.read().strip())
    subprocess.run(["rm", "-rf", d])
    return tuple(vals)


def proc_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def test_sigusr2_suspends_and_continue_resumes():
    import time
    s = Session(style="emacs")
    try:
        s.prompt()
        os.kill(s.p.pid, signal.SIGUSR2)
        end = time.time() + T
        while proc_state(s.p.pid) != "T" and time.time() < end:
            time.sleep(0.02)
        assert proc_state(s.p.pid) == "T"
        os.kill(s.p.pid, signal.SIGCONT)
        s.line("bc" + ctrl("a") + "a\r", "abc")       # editing as before
    finally:
        s.close()


def test_resize_reaches_child():
    s = Session(style="emacs")
    try:
        s.prompt()
        s.line("x\r", "x")
        s.send("size\r")
        s.expect("size:24 80")
        s.prompt()
        s.p.setwinsize(30, 100)
        s.send("size\r")
        s.expect("size:30 100")
        s.prompt()
    finally:
        s.close()


# A program that writes every byte value, line ends of each kind, escape
# sequences, a run of 20000 bytes without a line end and 1 MB of lines.
SPEW = r"""
import os, sys
out = bytes(range(256)) * 4 + b"a\r\nb\rc\n\td\x1b[1mbold\x1b[m\n" + b"x" * 20000 + b"\0> "
out += b"".join(b"%07d 0123456789abcdefghijklmnopqrstuvwxyz\t\n" % i for i in range(22000)) + b"end> "
for i in range(0, len(out), 3001):
    os.write(1, out[i:i + 3001])
"""


def terminal_bytes(argv, env):
    """All bytes a program writes on a pseudo-terminal (80 x 24), to the end."""
    import pty
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(env)
        os.execv(argv[0], argv)
    got = []
    while True:
        try:
            b = os.read(fd, 65536)
        except OSError:
            break
        if not b:
            break
        got.append(b)
    os.waitpid(pid, 0)
    os.close(fd)
    return b"".join(got)


def test_output_byte_for_byte():
    # the child's output reaches the terminal as it would without lineed,
    # with editing on (each style) and off
    d = tempfile.mkdtemp(prefix="lineed_out_")
    atexit.register(shutil.rmtree, d, True)
    try:
        prog = [PY, "-c", SPEW]
        env = {"HOME": d, "TERM": "xterm"}
        direct = terminal_bytes(prog, env)
        assert direct.endswith(b"end> ") and len(direct) > 1000000, len(direct)
        for style, args in (("vi", []), ("emacs", []), ("emacs", ["-m", "0"])):
            through = terminal_bytes([lineed_path()] + args + prog, dict(env, S_LINEEDITOR=style))
            if through != direct:
                at = next((i for i, (a, b) in enumerate(zip(through, direct)) if a != b), min(len(through), len(direct)))
                raise AssertionError((style, args, len(through), len(direct), at, through[at - 20:at + 20],
                                      direct[at - 20:at + 20]))
    finally:
        subprocess.run(["rm", "-rf", d])


# 10 MB in writes of many sizes, with pauses between some: numbered lines
# (so that a lost, repeated or reordered piece shows), every byte value,
# bare carriage returns, "\r\n", escape sequences, NUL bytes and a run of
# 70000 bytes without a line end.
SPEW10 = r"""
import os, sys, time
parts = []
for i in range(60000):
    parts.append(b"%08d " % i + bytes(range(256)) * (i % 2) + b"\r\x1b[2K\x1b[1;%dm|\x00|\t\r\n" % (i % 50))
    if i % 1000 == 0:
        parts.append(b"y" * 70000 + b"\n")
out = b"".join(parts)
out = out[:10 * 1024 * 1024 - 5] + b"end> "
sizes = (1, 7, 4095, 4096, 4097, 65536, 300000, 1 << 20)
at = 0
k = 0
while at < len(out):
    n = sizes[k % len(sizes)]
    os.write(1, out[at:at + n])
    at += n
    k += 1
    if k % 97 == 0:
        time.sleep(0.002)
"""


def spew10_expected():
    # what the terminal makes of it: each line end written as "\r\n"
    scope = {}
    exec(SPEW10.replace("os.write(1, out[at:at + n])", "pass").replace("time.sleep(0.002)", "pass"), scope)
    return scope["out"].replace(b"\n", b"\r\n")


def test_ten_megabytes_whole_and_in_order():
    d = tempfile.mkdtemp(prefix="lineed_out_")
    try:
        prog = [PY, "-c", SPEW10]
        env = {"HOME": d, "TERM": "xterm"}
        want = spew10_expected()
        assert len(want) > 10 * 1024 * 1024, len(want)
        for style, args in ((None, None), ("vi", []), ("emacs", ["-m", "0"])):
            argv = prog if args is None else [lineed_path()] + args + prog
            got = terminal_bytes(argv, dict(env, S_LINEEDITOR=style or "vi"))
            if got != want:
                at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
                raise AssertionError((style, args, len(got), len(want), at, got[at - 30:at + 30], want[at - 30:at + 30]))
    finally:
        subprocess.run(["rm", "-rf", d])


def test_long_lines_whole():
    # A line of 6400 bytes, past the 4095 a terminal keeps of a line, reaches
    # the child whole: edited in each style, and with editing off; bytes the
    # child's terminal would act on reach it as text when they were quoted
    # in the editor (emacs: backslash, vi: ^V).
    line = "".join("%05d," % i for i in range(1100))[:6400]
    for style, args in (("vi", []), ("emacs", []), ("emacs", ["-m", "0"])):
        s = Session(style=style, args=args)
        try:
            s.prompt()
            s.line(line + "\r", line)
            s.line("short\r", "short")
            s.line(line[:3000] + "\r", line[:3000])
        finally:
            s.close()
    s = Session(style="emacs")
    try:
        s.prompt()
        s.line("ab\\" + ctrl("u") + "c\\" + "\x7f" + "d\r", "ab\x15c\x7fd")
    finally:
        s.close()
    s = Session(style="vi")
    try:
        s.prompt()
        s.line("ab" + ctrl("v") + ctrl("u") + "c" + ctrl("v") + "\x7f" + "d\r", "ab\x15c\x7fd")
    finally:
        s.close()


def test_keys_typed_ahead_with_a_line():
    # Keys that come in one read with a line (a paste, fast typing) are
    # used as they stand: a line typed ahead behind a history call runs
    # without another key, and the end of input typed behind a line ends
    # the child only after it has answered that line.
    for style, recall in (("vi", ESC + "k\r"), ("emacs", ctrl("p") + "\r")):
        s = Session(style=style)
        try:
            s.prompt()
            s.line("first\r", "first")
            s.send(recall + "second\r")
            s.expect("echo:[first]")
            s.expect("echo:[second]")
            s.prompt()
            s.send("third\r" + ctrl("d"))
            s.expect("echo:[third]")
            s.expect("EOF")
            s.p.expect(pexpect.EOF)
            s.p.close()
            assert s.p.exitstatus == 0, (style, s.p.exitstatus, s.p.signalstatus)
        finally:
            s.close()


run_tests([test_keys_typed_ahead_with_a_line, test_redirected_input, test_usage, test_editor_names, test_default_program_and_initial_setting, test_toggle_sequence, test_raw_and_noecho_child,
           test_interrupt_reaches_child, test_terminal_restored_on_every_exit, test_sigusr2_suspends_and_continue_resumes,
           test_resize_reaches_child, test_output_byte_for_byte, test_ten_megabytes_whole_and_in_order,
           test_long_lines_whole])
