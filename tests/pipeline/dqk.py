"""Runs dqkrun scripts and compares their output with the expected text.

A test file holds a table of cases (name, script, expected output); each
script runs in its own dqkrun process (the kit's settings are process-wide),
with $BASE and $TEST standing for the kit library and the test-node library.
"""
import difflib
import subprocess
import sys
import textwrap

DQKRUN, BASE, TESTLIB = sys.argv[1], sys.argv[2], sys.argv[3]


def run(script):
    script = textwrap.dedent(script).replace("$BASE", BASE).replace("$TEST", TESTLIB)
    p = subprocess.run([DQKRUN], input=script, capture_output=True, text=True, timeout=120)
    if p.returncode != 0:
        raise RuntimeError(f"dqkrun exited with {p.returncode}: {p.stderr}")
    return p.stdout


def check(cases):
    failed = 0
    for name, script, expected in cases:
        got = run(script)
        want = textwrap.dedent(expected).lstrip("\n")
        if got != want:
            failed += 1
            print(f"FAIL {name}")
            sys.stdout.writelines(difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                                       "expected", "got"))
        else:
            print(f"ok   {name}")
    sys.exit(1 if failed else 0)
