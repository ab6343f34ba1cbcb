#!/usr/bin/env python3
"""A .Last that never ends, interrupted or asked to terminate: the session
ends, running .Last once (each signal started the wrap-up over, so the
session ran on at full speed until killed outright).

    wrapup_signals.py <Vorel> <SHOME>
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

vorel, shome = sys.argv[1], sys.argv[2]
failures = []
SCRIPT = '.Last <- function() { cat("wrapping up\\n"); while(T) NULL }\nx <- 1\nq()\n'

for sig, name in ((signal.SIGTERM, 'SIGTERM'), (signal.SIGINT, 'SIGINT')):
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, SHOME=shome, HOME=work)
        asan = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0')
        env['ASAN_OPTIONS'] = asan + ':detect_odr_violation=0'
        p = subprocess.Popen([vorel], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             cwd=work, env=env)
        p.stdin.write(SCRIPT.encode())
        p.stdin.close()
        p.stdin = None
        out = b''
        deadline = time.monotonic() + 120
        while b'wrapping up' not in out and time.monotonic() < deadline:
            r, _, _ = select.select([p.stdout], [], [], 1)
            if r:
                chunk = os.read(p.stdout.fileno(), 4096)
                if not chunk:
                    break
                out += chunk
        if b'wrapping up' not in out:
            failures.append('%s: .Last did not start: %r' % (name, out))
            p.kill()
            p.wait()
            continue
        time.sleep(0.3)
        p.send_signal(sig)
        try:
            rest, _ = p.communicate(timeout=30)
            out += rest
        except subprocess.TimeoutExpired:
            p.kill()
            rest, _ = p.communicate()
            out += rest
            failures.append('%s: the session went on after the signal:\n%s' % (name, out.decode(errors='replace')))
            continue
        text = out.decode(errors='replace')
        if text.count('wrapping up') != 1:
            failures.append('%s: .Last ran %d times:\n%s' % (name, text.count('wrapping up'), text))
        if p.returncode != 1:
            failures.append('%s: exit status %d, expected 1:\n%s' % (name, p.returncode, text))

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok')
