"""tarnex: "T" for a display that opens, "F" for one that does not or does
not answer, the two syntax lines on standard output for bad arguments;
status always 0."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "dialog"))
from xharness import Xvfb, silent_display  # noqa: E402

prog = sys.argv[1]
x = Xvfb()
try:
    unused = ":%d" % (int(x.display[1:]) + 57)

    def run(args, display=None):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        if display:
            env["DISPLAY"] = display
        r = subprocess.run([prog, *args], env=env, capture_output=True, text=True, timeout=20)
        assert r.returncode == 0 and r.stderr == "", (args, r)
        return r.stdout

    syntax = "Unknown argument to %s : %%s\nSyntax : %s [-display displayname]\n" % (prog, prog)
    cases = [
        ([], x.display, "T\n"),
        ([], unused, "F\n"),
        (["-display", x.display], unused, "T\n"),
        (["-display", unused], x.display, "F\n"),
        (["-display", unused, "-display", x.display], None, "T\n"),
        (["-display", "no.such.host.invalid:0"], None, "F\n"),
        (["-d"], x.display, syntax % "-d"),
        (["-display"], x.display, syntax % "-display"),
        (["-display", x.display, "extra"], x.display, syntax % "extra"),
    ]
    for args, display, want in cases:
        got = run(args, display)
        assert got == want, (args, display, got)

    # A display that takes the connection and never answers (a frozen server)
    # gets "F" after the probe's ten seconds, not a probe waiting for ever.
    import time
    silent, n = silent_display()
    start = time.time()
    try:
        got = run(["-display", "localhost:%d" % n])
    finally:
        silent.close()
    assert got == "F\n" and time.time() - start < 18, (got, time.time() - start)
    print("ok")
finally:
    x.close()
