"""An engine session driven through pipes, for tests that interrupt it:
the engine started in a fresh working folder, and its output read until a
marker appears.
"""
import os
import select
import subprocess
import sys
import time


def start_engine(vorel, shome, work):
    """The engine in `work` (given an empty .Data), its input and output pipes
    open, its error output merged into its output."""
    os.mkdir(os.path.join(work, '.Data'))
    env = dict(os.environ, SHOME=shome, HOME=work)
    env['ASAN_OPTIONS'] = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0') + ':detect_odr_violation=0'
    return subprocess.Popen([vorel], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            cwd=work, env=env)


def read_until(p, out, marker, limit, step=0.05):
    """`out` with the output that follows, up to the marker, the end of the
    output or `limit` seconds, whichever comes first."""
    deadline = time.monotonic() + limit
    while marker not in out and time.monotonic() < deadline:
        r, _, _ = select.select([p.stdout], [], [], step)
        if r:
            chunk = os.read(p.stdout.fileno(), 4096)
            if not chunk:
                break
            out += chunk
    return out


def finish(p, out, want, limit):
    """Ends the session's input, reads what it still writes (ending the test
    if it does not end within `limit` seconds) and compares all it wrote
    with `want`."""
    p.stdin.close()
    p.stdin = None
    try:
        rest, _ = p.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        sys.exit('the session did not end: %r' % out)
    text = (out + rest).decode(errors='replace')
    if text != want:
        sys.exit('session showed %r, expected %r' % (text, want))
