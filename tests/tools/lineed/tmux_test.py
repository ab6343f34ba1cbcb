"""lineed under tmux, as a user at a shell uses it: suspend and resume with
C-z and fg (by hand, through scripts/vorel and through make run), window
resizing, and the engine Vorel under lineed (history across sessions,
interrupts, q())."""
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness import CHILD, PY, T, lineed_path, run_tests

SOCK = "lineed_test_%d" % os.getpid()
# tmux leaves its server's socket file behind when the server ends: removed at exit.
atexit.register(lambda: os.path.exists(SOCKET_PATH) and os.unlink(SOCKET_PATH))
SOCKET_PATH = os.path.join(os.environ.get("TMUX_TMPDIR") or "/tmp", "tmux-%d" % os.getuid(), SOCK)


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
                 "env -i PATH=/usr/bin:/bin HOME=%s TERM=screen PS1='$ ' HISTFILE= %s bash --norc --noprofile -i" % (d, env))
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
    assert shutil.which("make"), "make is not installed (scripts/install-deps)"
    starts = ["VOREL_BUILD=%s %s/scripts/vorel" % (build, src),
              "env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -f %s/Makefile -o engine run BUILD=%s" % (src, build)]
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


def engine_paths():
    build = os.path.dirname(lineed_path())
    vorel = os.path.join(build, "Vorel")
    shome = os.path.join(build, "shome")
    return vorel, shome


def paste(session, text):
    """Pastes text into the pane as a terminal does: all of it at once."""
    tmux("set-buffer", "-b", "p", text)
    tmux("paste-buffer", "-d", "-b", "p", "-t", session)


def test_long_pasted_line():
    """A line of 400 statements (6400 bytes) pasted at the engine's prompt
    reaches it whole under lineed, in each style; without lineed the
    terminal keeps only 4095 bytes of it, and the engine refuses the line
    with a message: nothing of it runs, and the session goes on."""
    vorel, shome = engine_paths()
    assert os.path.exists(vorel) and os.path.exists(os.path.join(shome, "S.init")), \
        "the engine is not built beside %s" % lineed_path()
    line = "cnt <- cnt + 1; " * 400
    for n, (style, run) in enumerate((("vi", "%s %s" % (lineed_path(), vorel)),
                                      ("emacs", "%s %s" % (lineed_path(), vorel)),
                                      ("none", vorel))):
        d = tempfile.mkdtemp(prefix="lineed_paste_")
        s = "paste%d" % n
        try:
            start_shell(s, d, "SHOME=%s S_LINEEDITOR=%s" % (shome, style))
            keys(s, run, "Enter")
            wait_for(s, "\n> ")
            keys(s, "cnt <- 0", "Enter")
            wait_for(s, "\n> ", 2)
            paste(s, line)
            keys(s, "Enter")
            if style == "none":
                wait_for(s, "Problem: Input line too long for the terminal (4095 characters or more): its end may "
                            "have been lost, so none of it was run")
            keys(s, "cnt", "Enter")
            wait_for(s, "[1] 400" if style != "none" else "[1] 0")
            keys(s, "cnt + 1", "Enter")
            wait_for(s, "[1] 401" if style != "none" else "[1] 1")
            keys(s, "q()", "Enter")
            wait_for(s, "$ ", 2)
        finally:
            tmux("kill-session", "-t", s)
            shutil.rmtree(d, ignore_errors=True)


def hexkeys(text):
    return ["-H"] + ["%02x" % b for b in text.encode()]


# Keys that terminals send as escape sequences, typed among text: each is
# one key, which does the job the style binds to it or nothing at all.
# A step is a tmux key name, "t:" and text typed, or "x:" and bytes sent
# as they are.
IGNORED = ["PPage", "NPage", "IC", "F1", "F5", "F12", "C-Left", "S-Up", "M-Up", "C-Home", "S-DC",
           "x:\x1b[[A", "x:\x1b[2$", "x:\x1b[3^", "x:\x1bOa", "x:\x1b[1;5C", "x:\x1b[200~", "x:\x1b[201~"]
KEY_CASES = {
    "vi": [  # typed in insert mode, the mode a line starts in
        (["t:c(1,2)", "Home", "t:x <- "], "x <- c(1,2)"),
        (["t:abc", "Left", "Left", "t:X", "End", "t:Y"], "aXbcY"),
        (["t:abc", "Left", "BSpace", "t:Y"], "aYc"),          # erasing reaches back over the line
        (["t:abcd", "Home", "DC", "Right", "DC", "t:Z"], "bZd"),
        (["t:ab"] + IGNORED + ["t:c"], "abc"),
        (["t:abc", "x:\x1bOD", "t:X", "x:\x1bOH", "t:Y", "x:\x1bOF", "t:Z"], "YabXcZ"),   # SS3 forms
        (["t:abc", "x:\x1b[7~", "t:X", "x:\x1b[8~", "t:Y", "x:\x1b[H", "t:W"], "WXabcY"),  # rxvt, xterm
        (["t:older", "Enter", "t:xyz", "Up", "t:!"], "older!"),
    ],
    "vi-control": [  # after ESC: the arrows, Home, End and Delete are motions and x
        (["t:abc", "Escape", "Home", "t:iX", "Escape", "End", "t:aY"], "XabcY"),
        (["t:abcd", "Escape", "Home", "DC", "DC"], "cd"),
        (["t:abc", "Escape", "Left", "t:iQ"], "aQbc"),
        (["t:abc", "Escape"] + IGNORED + ["t:aZ"], "abcZ"),
        (["t:older", "Enter", "Escape", "Up", "t:A!"], "older!"),
    ],
    "emacs": [
        (["t:abc", "Home", "t:X", "End", "t:Y", "Left", "DC"], "Xabc"),
        (["t:ab", "End", "t:c"], "abc"),
        (["t:ab"] + IGNORED + ["t:c"], "abc"),
        (["DC", "t:ok"], "ok"),  # Delete on an empty line does not end the input
        (["t:abc", "x:\x1bOD", "t:X", "x:\x1bOH", "t:Y", "x:\x1bOF", "t:Z"], "YabXcZ"),
        (["t:older", "Enter", "x:\x1bOA", "t:!"], "older!"),
    ],
}
KEY_CASES["gmacs"] = KEY_CASES["emacs"]


def test_keys_read_whole():
    d = tempfile.mkdtemp(prefix="lineed_keys_")
    try:
        for n, (style, cases) in enumerate(KEY_CASES.items()):
            s = "keys%d" % n
            start_shell(s, d, "S_LINEEDITOR=%s" % style.split("-")[0])
            try:
                keys(s, "%s %s %s" % (lineed_path(), PY, CHILD), "Enter")
                wait_for(s, "\n> ")
                for steps, want in cases:
                    text = screen(s)
                    seen, seen_want = text.count("echo:["), text.count("echo:[%s]" % want)
                    for step in steps:
                        if step.startswith("t:"):
                            keys(s, "-l", step[2:])
                        elif step.startswith("x:"):
                            keys(s, *hexkeys(step[2:].encode().decode("unicode_escape")))
                        else:
                            keys(s, step)
                    keys(s, "Enter")
                    wait_for(s, "echo:[%s]" % want, seen_want + 1)
                    # one line for each Enter typed, and no other
                    lines = 1 + steps.count("Enter")
                    assert screen(s).count("echo:[") == seen + lines, (style, steps, screen(s))
                keys(s, "exit", "Enter")
                wait_for(s, "$ ", 2)
            finally:
                tmux("kill-session", "-t", s)
    finally:
        shutil.rmtree(d, ignore_errors=True)


# Every command of the escape prefix, in emacs and in gmacs: the key after
# ESC is the command, typed as Escape and the key or as Alt with the key
# (tmux's M-, which sends the two bytes); the arrow keys still act, also
# after ESC.  The child shows control characters as ^X.  Each style starts
# with an empty history, so ESC < reaches "first".
ESCAPE_CASES = [
    (["t:first", "Enter", "t:second", "Enter", "Escape", "t:<"], "first"),   # oldest command
    (["t:third", "Enter", "C-p", "C-p", "C-p", "M->"], "third"),             # newest recorded command
    (["t:abcdef", "Escape", "t:3", "C-b", "t:X"], "abcXdef"),                # a count
    (["t:" + "a" * 15, "C-a", "Escape", "t:12", "C-f", "t:X"], "a" * 12 + "X" + "aaa"),
    (["t:abcdef", "C-a", "C-f", "C-f", "Escape", "Space", "C-e", "C-w", "C-a", "C-y"], "cdefab"),  # mark
    (["t:abcdef", "C-a", "C-f", "C-f", "M-Space", "C-f", "C-f", "Escape", "t:p", "C-e", "C-y"], "abcdefcd"),
    (["t:one two three", "C-a", "M-f", "t:X"], "oneX two three"),              # forward a word
    (["t:one two three", "C-a", "Escape", "t:2", "Escape", "t:f", "t:X"], "one twoX three"),
    (["t:one two three", "M-b", "t:X"], "one two Xthree"),                     # back a word
    (["t:one two three", "Escape", "t:2", "M-b", "t:X"], "one Xtwo three"),
    (["t:one two", "C-a", "M-c", "t:X"], "ONEX two"),                          # capitals to the word end
    (["t:ONE TWO", "C-a", "M-l", "t:X"], "oneX TWO"),                          # lower case to the word end
    (["t:one two", "C-a", "M-d", "C-e", "C-y"], " twoone"),                    # delete a word, yank it
    (["t:one two", "C-a", "Escape", "t:d", "t:X"], "X two"),
    (["t:abc", "M-d", "t:X"], "abcX"),                                         # no word ahead: the bell
    (["t:one two", "M-h", "C-a", "C-y"], "twoone "),                           # delete a word back
    (["t:one two", "Escape", "C-h", "C-a", "C-y"], "twoone "),
    (["t:one two", "Escape", "BSpace", "C-a", "C-y"], "twoone "),
    (["t:one two", "M-BSpace", "t:X"], "one X"),
    (["t:ab", "Escape", "t:z"], "ab^[z"),                                      # any other key: ESC itself
    (["t:ac", "M-b", "Right", "t:X"], "aXc"),                                  # arrows after ESC commands
    (["t:abc", "Escape", "Left", "t:X"], "abXc"),                              # ESC, then an arrow
    (["t:ac", "Left", "t:b", "Right", "t:d"], "abcd"),
    (["Up", "t:!"], "abcd!"),
]


def test_escape_commands():
    for n, style in enumerate(("emacs", "gmacs")):
        d = tempfile.mkdtemp(prefix="lineed_escape_")
        s = "escape%d" % n
        try:
            start_shell(s, d, "S_LINEEDITOR=%s CHILD_CARET=1" % style)
            keys(s, "%s %s %s" % (lineed_path(), PY, CHILD), "Enter")
            wait_for(s, "\n> ")
            for steps, want in ESCAPE_CASES:
                text = screen(s)
                seen, seen_want = text.count("echo:["), text.count("echo:[%s]" % want)
                for step in steps:
                    if step.startswith("t:"):
                        keys(s, "-l", step[2:])
                    else:
                        keys(s, step)
                keys(s, "Enter")
                wait_for(s, "echo:[%s]" % want, seen_want + 1)
                lines = 1 + steps.count("Enter")
                assert screen(s).count("echo:[") == seen + lines, (style, steps, screen(s))
            keys(s, "exit", "Enter")
            wait_for(s, "$ ", 2)
        finally:
            tmux("kill-session", "-t", s)
            shutil.rmtree(d, ignore_errors=True)


def foreground_pid(session):
    """The process the pane's shell runs in the foreground (lineed)."""
    shell = tmux("display-message", "-p", "-t", session, "#{pane_pid}").stdout.strip()
    kids = subprocess.run(["pgrep", "-P", shell], capture_output=True, text=True).stdout.split()
    assert len(kids) == 1, kids
    return int(kids[0])


def line_before(session, text):
    """The screen line just above the first line that starts with text."""
    lines = screen(session).split("\n")
    for k, line in enumerate(lines):
        if line.startswith(text):
            return lines[k - 1].rstrip() if k else None
    return None


def test_prompt_and_line_after_fg():
    """Ctrl-Z while a line is being edited, then fg: lineed writes the
    prompt again and the line as it was, and editing goes on; at an empty
    prompt the prompt comes back alone.  The notice that the child was
    continued comes whenever the child next runs, during the redraw or after
    it: it leaves the line alone (here a SIGCHLD sent late stands for it).
    The engine under lineed comes back the same way, and without lineed it
    writes its prompt again itself."""
    d = tempfile.mkdtemp(prefix="lineed_fg_")
    try:
        for n, style in enumerate(("vi", "emacs")):
            s = "fg%d" % n
            start_shell(s, d, "S_LINEEDITOR=%s" % style)
            try:
                keys(s, "%s %s %s" % (lineed_path(), PY, CHILD), "Enter")
                wait_for(s, "\n> ")
                keys(s, "-l", "partial")
                wait_for(s, "> partial")
                keys(s, "C-z")
                wait_for(s, "Stopped")
                wait_for(s, "$ ", 2)
                keys(s, "fg", "Enter")
                wait_for(s, "\n> partial", 2)   # after the fg line: the prompt and the line
                time.sleep(0.2)
                os.kill(foreground_pid(s), signal.SIGCHLD)
                time.sleep(0.2)
                keys(s, "-l", " more")
                keys(s, "Enter")
                wait_for(s, "echo:[partial more]")
                assert line_before(s, "echo:[partial more]") == "> partial more", screen(s)
                wait_for(s, "\n> ", 3)
                keys(s, "C-z")
                wait_for(s, "Stopped", 2)
                wait_for(s, "$ ", 3)
                keys(s, "fg", "Enter")
                wait_for(s, "\n> ", 4)
                keys(s, "-l", "again")
                keys(s, "Enter")
                wait_for(s, "echo:[again]")
                keys(s, "exit", "Enter")
                wait_for(s, "$ ", 4)
            finally:
                tmux("kill-session", "-t", s)
        vorel, shome = engine_paths()
        assert os.path.exists(vorel) and os.path.exists(os.path.join(shome, "S.init")), \
            "the engine is not built beside %s" % lineed_path()
        # the engine under lineed: its notice of continuing comes late as a
        # rule, so each style goes through the suspend twice
        for n, style in enumerate(("vi", "emacs")):
            s = "fgl%d" % n
            start_shell(s, d, "S_LINEEDITOR=%s SHOME=%s" % (style, shome))
            try:
                keys(s, "%s %s" % (lineed_path(), vorel), "Enter")
                wait_for(s, "\n> ")
                for k, (typed, more, value) in enumerate((("6*", "7", "42"), ("2+", "3", "5"))):
                    keys(s, "-l", typed)
                    wait_for(s, "> " + typed)
                    keys(s, "C-z")
                    wait_for(s, "Stopped", k + 1)
                    wait_for(s, "$ ", k + 2)
                    keys(s, "fg", "Enter")
                    wait_for(s, "\n> " + typed, 2)
                    keys(s, "-l", more)
                    keys(s, "Enter")
                    wait_for(s, "[1] " + value)
                    assert line_before(s, "[1] " + value) == "> " + typed + more, screen(s)
                keys(s, "q()", "Enter")
                wait_for(s, "$ ", 4)
            finally:
                tmux("kill-session", "-t", s)
        s = "fgengine"
        start_shell(s, d, "SHOME=%s" % shome)
        try:
            keys(s, vorel, "Enter")
            wait_for(s, "\n> ")
            keys(s, "C-z")
            wait_for(s, "Stopped")
            wait_for(s, "$ ", 2)
            keys(s, "fg", "Enter")
            wait_for(s, "%s\n> " % vorel)        # the shell names the job, the prompt follows
            keys(s, "-l", "6*7")
            keys(s, "Enter")
            wait_for(s, "[1] 42")
            keys(s, "q()", "Enter")
            wait_for(s, "$ ", 3)
        finally:
            tmux("kill-session", "-t", s)
    finally:
        shutil.rmtree(d, ignore_errors=True)


def test_suspend_inside_a_search():
    """Ctrl-Z while a history search is typed (vi "/", emacs ^R) or while
    emacs shows its version text (^V), then fg: the line from before comes
    back, and Enter sends it, not the search or version text."""
    d = tempfile.mkdtemp(prefix="lineed_fgs_")
    try:
        for n, (style, steps) in enumerate((("vi", [["-l", "abc"], ["Escape"], ["-l", "/xy"]]),
                                             ("emacs", [["-l", "abc"], ["C-r"], ["-l", "xy"]]),
                                             ("emacs", [["-l", "abc"], ["C-v"]]))):
            s = "fgs%d" % n
            start_shell(s, d, "S_LINEEDITOR=%s" % style)
            try:
                keys(s, "%s %s %s" % (lineed_path(), PY, CHILD), "Enter")
                wait_for(s, "\n> ")
                for k in steps:
                    keys(s, *k)
                wait_for(s, "> " + ("/xy" if style == "vi" else "^Rxy" if n == 1 else "Quilvet"))
                keys(s, "C-z")
                wait_for(s, "Stopped")
                wait_for(s, "$ ", 2)
                keys(s, "fg", "Enter")
                wait_for(s, "\n> abc")
                keys(s, "Enter")
                wait_for(s, "echo:[")
                assert "echo:[abc]" in screen(s), screen(s)
                keys(s, "exit", "Enter")
                wait_for(s, "$ ", 3)
            finally:
                tmux("kill-session", "-t", s)
    finally:
        shutil.rmtree(d, ignore_errors=True)


if shutil.which("tmux") is None:
    # scripts/install-deps installs it: without it nothing here is checked
    print("FAIL tmux is not installed (scripts/install-deps --tests)")
    sys.exit(1)
try:
    run_tests([test_suspend_resume_and_resize, test_engine_under_lineed, test_suspend_under_documented_starts,
               test_long_pasted_line, test_keys_read_whole, test_escape_commands, test_prompt_and_line_after_fg,
               test_suspend_inside_a_search])
finally:
    tmux("kill-server")
