#!/usr/bin/env python3
"""A call typed at the prompt and interrupted: the exit expression it set in
the task's frame runs once on the way back to the prompt (it was dropped
with the frame), and the session goes on.

    interrupted_top_task.py <Vorel> <SHOME>
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

vorel, shome = sys.argv[1], sys.argv[2]


def read_until(p, out, marker, limit):
    deadline = time.monotonic() + limit
    while marker not in out and time.monotonic() < deadline:
        r, _, _ = select.select([p.stdout], [], [], 1)
        if r:
            chunk = os.read(p.stdout.fileno(), 4096)
            if not chunk:
                break
            out += chunk
    return out


with tempfile.TemporaryDirectory() as work:
    os.mkdir(os.path.join(work, '.Data'))
    env = dict(os.environ, SHOME=shome, HOME=work)
    env['ASAN_OPTIONS'] = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0') + ':detect_odr_violation=0'
    p = subprocess.Popen([vorel], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         cwd=work, env=env)
    p.stdin.write(b'{ on.exit(cat("cleaned up\\n")); cat("looping\\n"); repeat NULL }\n')
    p.stdin.flush()
    out = read_until(p, b'', b'looping\n', 120)
    if b'looping\n' not in out:
        p.kill()
        p.wait()
        sys.exit('the loop did not start: %r' % out)
    p.send_signal(signal.SIGINT)
    out = read_until(p, out, b'Interrupt', 120)
    p.stdin.write(b'cat("next task\\n")\n')
    p.stdin.close()
    p.stdin = None
    try:
        rest, _ = p.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        sys.exit('the session did not end: %r' % out)
    out += rest
    text = out.decode(errors='replace')
    want = 'looping\nInterrupt\ncleaned up\nnext task\n'
    if text != want:
        sys.exit('session showed %r, expected %r' % (text, want))
