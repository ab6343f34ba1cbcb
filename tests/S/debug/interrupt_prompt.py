#!/usr/bin/env python3
"""Ctrl-C typed at the debuggers' prompts, at a terminal: at the inspect
debugger's "d> " and at the source debugger's "my debug>" the interrupt
abandons the evaluation under the debugger and the top-level prompt comes
back, with the session usable (the inspected function's copies gone).

    interrupt_prompt.py <Vorel> <SHOME>
"""
import os
import pty
import select
import shutil
import signal
import sys
import tempfile
import time

vorel, shome = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
work = tempfile.mkdtemp(prefix="vorel-dbgint-")
os.mkdir(os.path.join(work, ".Data"))
failures = []


def session(lines):
    """Runs the engine on a pseudo-terminal; each item is a line to type or
    the interrupt character.  Returns everything the terminal showed."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["SHOME"] = shome
        os.environ["HOME"] = work
        os.environ["TERM"] = "dumb"
        os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "detect_leaks=0") + ":detect_odr_violation=0"
        try:
            os.execv(vorel, [vorel])
        finally:
            os._exit(127)
    out = bytearray()

    def drain(until, limit):
        # reads until the text `until` shows after what was there, or the limit
        start = len(out)
        end = time.time() + limit
        while time.time() < end:
            if until and until.encode() in out[start:]:
                return
            r, _, _ = select.select([fd], [], [], 0.05)
            if r:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    return
                if not data:
                    return
                out.extend(data)
                if len(out) > 1 << 20:  # a flood of messages: stop reading
                    return

    drain("> ", 60)
    for item, wait in lines:
        os.write(fd, b"\x03" if item is None else (item + "\n").encode())
        drain(wait, 60)
    os.write(fd, b"q()\n")
    drain(None, 3)
    # the terminal closes as the engine exits, a moment before it can be
    # waited for: give a loaded machine time to finish the exit
    end = time.time() + 30
    done, _ = os.waitpid(pid, os.WNOHANG)
    while done == 0 and time.time() < end:
        time.sleep(0.05)
        done, _ = os.waitpid(pid, os.WNOHANG)
    if done == 0:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        failures.append("the session did not end at q()")
    os.close(fd)
    return out.decode(errors="replace").replace("\r", "")


def expect(name, out, *texts, absent=()):
    for t in texts:
        if t not in out:
            failures.append(f"{name}: {t!r} not shown")
    for t in absent:
        if t in out:
            failures.append(f"{name}: {t!r} shown")


try:
    out = session([
        ("lp <- function(n) { s <- 0; for(i in 1:n) s <- s + i; s }", "> "),
        ("g <- function() 1", "> "),
        ("inspect(lp(3))", "d> "),
        ("mark g", "d> "),
        (None, "Interrupt"),
        ("cat('back', 'at', 'the', 'prompt\\n')", "back at the prompt"),
        ("g", "> "),
        ("lp(4)", "[1] 10"),
    ])
    expect("d> prompt", out, "lp: s <- 0", "Interrupt", "back at the prompt", "function()\n1", "[1] 10",
           absent=("end-of-file ignored", "inspect session ended"))
    out = session([
        ("f <- function(n) { a <- n + 1; a * 2 }", "> "),
        ("invisible(.C('s_set_debug_from_command_line'))", "> "),
        ("invisible(.C('s_set_debug_mode'))", "> "),
        ("invisible(.C('s_debug_pause'))", "> "),
        ("f(1)", "my debug>"),
        (None, "Interrupt"),
        ("invisible(.C('s_reset_debug_mode'))", "> "),
        ("cat('back', 'again\\n')", "back again"),
        ("f(5)", "[1] 12"),
    ])
    expect("my debug> prompt", out, "Stopped", "Interrupt", "back again", "[1] 12", absent=("[1] 4", "Warning"))
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    if os.environ.get("SHOW"): print(out)
    print("\n".join(failures))
    sys.exit(1)
print("ok")
