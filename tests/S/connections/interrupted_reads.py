#!/usr/bin/env python3
"""An interrupt while readLines waits on a command that sends nothing
(a pipe to "tail -f" of a quiet log, here a long sleep) ends the call at
once, inside a function as at the prompt, and the pipe the call opened
for itself is closed: no descriptor is left behind.  Before, the call
inside a function waited for the command to end (it was closed by the
frame's exit action, which waited for it), and at the prompt the pipe
stayed open.

    interrupted_reads.py <Vorel> <SHOME>
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

vorel, shome = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
failures = []
sleepers = []


def children(pid):
    try:
        with open('/proc/%d/task/%d/children' % (pid, pid)) as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def cmdline(pid):
    try:
        with open('/proc/%d/cmdline' % pid, 'rb') as f:
            return f.read().split(b'\0')
    except OSError:
        return []


def descriptors(pid):
    return len(os.listdir('/proc/%d/fd' % pid))


def read_until(p, text, seconds):
    """Output lines up to the one holding text (None when it did not come)."""
    got = []
    end = time.time() + seconds
    os.set_blocking(p.stdout.fileno(), False)
    buf = b''
    while time.time() < end:
        try:
            chunk = os.read(p.stdout.fileno(), 65536)
        except BlockingIOError:
            chunk = None
        if chunk:
            buf += chunk
            if text.encode() in buf:
                return buf.decode(errors='replace')
        elif chunk == b'':
            break
        else:
            time.sleep(0.05)
    failures.append('no %r within %d s; output so far:\n%s' % (text, seconds, buf.decode(errors='replace')))
    return None


def case(name, call):
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, '.Data'))
        env = dict(os.environ, SHOME=shome, HOME=work)
        asan = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0')
        env['ASAN_OPTIONS'] = asan + ':detect_odr_violation=0'
        p = subprocess.Popen([vorel], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             cwd=work, env=env, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        try:
            p.stdin.write(b'cat("ready\\n")\n')
            p.stdin.flush()
            if read_until(p, 'ready', 60) is None:
                return
            before = descriptors(p.pid)
            p.stdin.write((call + '\ncat("next\\n")\n').encode())
            p.stdin.flush()
            # the read has begun once the command runs
            sleeper = None
            end = time.time() + 60
            while sleeper is None and time.time() < end:
                for c in children(p.pid):
                    if cmdline(c)[:2] == [b'sleep', b'300']:
                        sleeper = c
                time.sleep(0.05)
            if sleeper is None:
                failures.append('%s: the command did not start' % name)
                return
            sleepers.append(sleeper)
            time.sleep(0.3)
            p.send_signal(signal.SIGINT)
            out = read_until(p, 'next', 30)
            if out is None:
                failures.append('%s: the interrupt did not end the call' % name)
                return
            if 'Interrupt' not in out:
                failures.append('%s: no "Interrupt" in:\n%s' % (name, out))
            after = descriptors(p.pid)
            if after != before:
                failures.append('%s: %d descriptors before the call, %d after it' % (name, before, after))
            p.stdin.write(b'q()\n')
            p.stdin.close()
            p.wait(timeout=60)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            for s in sleepers:
                try:
                    os.kill(s, signal.SIGKILL)
                except OSError:
                    pass


case('in a function', 'f <- function() readLines(pipe("exec sleep 300")); x <- f()')
case('at the prompt', 'x <- readLines(pipe("exec sleep 300"))')
case('a count at the prompt', 'x <- readLines(pipe("exec sleep 300"), 5)')

if failures:
    print('\n\n'.join(failures))
    sys.exit(1)
print('ok')
