"""lineed under tmux, as a user at a shell uses it: suspend and resume with
C-z and fg (by hand, through scripts/vorel and through make run), window
resizing, and the engine Vorel under lineed (history across sessions,
interrupts, q())."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from harness import CHILD, PY, T, lineed_path, run_tests

SOCK = "lineed_test_%d" % os.getpid()


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCK] + list(args), capture_output=True, text=True, timeout=T)


def screen(session):
    return tmux("capture-pane", "-p", "-J", "-S", "-200", "-t", session).stdout


def wait_for(session, text, count=1):
    end = time.time() + T
    while time.time() < end:
        if screen(session).count(text) >= count:
            return
        time.sleep(0.05)
    raise AssertionError("did not see %r (%d times) on:\n%s" % (text, count, screen(session)))


def keys(session, *k):
    tmux("send-keys", "-t", session, *k)


def start_shell(session, d, env="", width=80):
    # On a loaded machine the tmux server can fail to start the session (its
    # answer is then an error and the pane never appears): try again.
    for attempt in range(3):
        r = tmux("new-session", "-d", "-s", session, "-x", str(width), "-y", "24", "-c", d,
                 "env -i PATH=/usr/bin:/bin HOME=%s TERM=screen PS1='$ ' %s bash --norc --noprofile -i" % (d, env))
        if r.returncode == 0:
            break
        time.sleep(0.5)
    else:
        raise AssertionError("tmux could not start a session: %s" % r.stderr)
    wait_for(session, "$ ")


def test_suspend_resume_and_resize():
    d = tempfile.mkdtemp(prefix="lineed_tmux_")
    s = "jobs"
    try:
        start_shell(s, d, "S_LINEEDITOR=emacs")
        keys(s, "stty -g > before; %s %s %s; stty -g > after; echo fin$((6*7))" % (lineed_path(), PY, CHILD), "Enter")
        wait_for(s, "\n> ")
        keys(s, "hello", "Enter")
        wait_for(s, "echo:[hello]")
        keys(s, "C-z")
        wait_for(s, "Stopped")
        wait_for(s, "$ ", 2)
        keys(s, "stty -g > during", "Enter")
        keys(s, "fg", "Enter")
        keys(s, "bc", "C-a", "a", "Enter")         # emacs editing works again: modes restored
        wait_for(s, "echo:[abc]")
        tmux("resize-window", "-t", s, "-x", "100", "-y", "30")
        keys(s, "size", "Enter")
        wait_for(s, "size:30 100")
        keys(s, "exit", "Enter")
        wait_for(s, "fin42")
        with open(os.path.join(d, "before")) as f:
            before = f.read()
        for name in ("during", "after"):
            with open(os.path.join(d, name)) as f:
                assert f.read() == before, name
    finally:
        tmux("kill-session", "-t", s)
        shutil.rmtree(d, ignore_errors=True)


def test_engine_under_lineed():
    build = os.path.dirname(lineed_path())
    vorel = os.path.join(build, "Vorel")
    shome = os.path.join(build, "shome")
    assert os.path.exists(vorel) and os.path.exists(os.path.join(shome, "S.init")), \
        "the engine is not built in %s" % build
    d = tempfile.mkdtemp(prefix="lineed_engine_")
    s = "engine"
    try:
        start_shell(s, d, "SHOME=%s" % shome)
        run = "%s %s" % (lineed_path(), vorel)
        keys(s, "stty -g > before; %s; %s; stty -g > after; echo fin$((6*7))" % (run, run), "Enter")
        wait_for(s, "\n> ")
        keys(s, "6*7", "Enter")
        wait_for(s, "[1] 42")
        keys(s, "q()", "Enter")                 # ends the first session
        wait_for(s, "\n> ", 3)
        keys(s, "Up", "Up", "Enter")            # the second: q(), then 6*7 of the last session
        wait_for(s, "[1] 42", 2)
        keys(s, "2+1", "Enter")
        wait_for(s, "[1] 3")
        keys(s, "Up", "Enter")                  # a line of this session
        wait_for(s, "[1] 3", 2)
        keys(s, "repeat {}", "Enter")
        time.sleep(0.3)
        keys(s, "C-c")
        wait_for(s, "Interrupt")
        keys(s, "5", "Enter")
        wait_for(s, "[1] 5")
        keys(s, "q()", "Enter")
        wait_for(s, "fin42")
        with open(os.path.join(d, "before")) as f, open(os.path.join(d, "after")) as g:
            assert f.read() == g.read()
        with open(os.path.join(d, ".Vorel_history"), "rb") as f:
            assert b"6*7\n\0" in f.read()
    finally:
        tmux("kill-session", "-t", s)
        shutil.rmtree(d, ignore_errors=True)


def test_suspend_under_documented_starts():
    """Ctrl-Z at the engine's prompt suspends the session started by
    scripts/vorel and by make run, and fg resumes it, from a shell with job
    control."""
    build = os.path.dirname(lineed_path())
    assert os.path.exists(os.path.join(build, "Vorel")) and os.path.exists(os.path.join(build, "shome", "S.init")), \
        "the engine is not built in %s" % build
    src = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    starts = ["VOREL_BUILD=%s %s/scripts/vorel" % (build, src)]
    if shutil.which("make"):
        starts.append("env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -f %s/Makefile -o engine run BUILD=%s"
                      % (src, build))
    for n, start in enumerate(starts):
        d = tempfile.mkdtemp(prefix="lineed_start_")
        s = "start%d" % n
        try:
            # wide enough that the command line, which names the build
            # folder, never fills a row (the prompt would then follow it
            # on the joined row)
            start_shell(s, d, width=200)
            keys(s, start, "Enter")
            wait_for(s, "\n> ")
            keys(s, "6*7", "Enter")
            wait_for(s, "[1] 42")
            keys(s, "C-z")
            wait_for(s, "Stopped")
            wait_for(s, "$ ", 2)
            keys(s, "fg", "Enter")
            keys(s, "2+3", "Enter")
            wait_for(s, "[1] 5")
            keys(s, "q()", "Enter")
            wait_for(s, "$ ", 3)
            keys(s, "echo fin$((6*7))", "Enter")
            wait_for(s, "fin42")
            text = screen(s)
            assert "make:" not in text and "can't restore" not in text, text
        finally:
            tmux("kill-session", "-t", s)
            shutil.rmtree(d, ignore_errors=True)


if shutil.which("tmux") is None:
    # scripts/install-deps installs it: without it nothing here is checked
    print("FAIL tmux is not installed (scripts/install-deps --tests)")
    sys.exit(1)
try:
    run_tests([test_suspend_resume_and_resize, test_engine_under_lineed, test_suspend_under_documented_starts])
finally:
    tmux("kill-server")
