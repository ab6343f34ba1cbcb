#!/usr/bin/env python3
"""The Java result channel when its writes fail: a reader that has gone
away (a pipe whose other end is closed) and a full device.  Each message
gives the channel's warning with the system's reason, the call answers
FALSE, and the session goes on (a broken pipe must not end the
evaluation as a signal).

    channel_fail.py <Vorel> <SHOME>
"""
import atexit
import errno
import os
import shutil
import subprocess
import sys
import tempfile

vorel, shome = sys.argv[1], sys.argv[2]
failures = []
work = tempfile.mkdtemp(prefix='vorel-jchan-')
atexit.register(shutil.rmtree, work, ignore_errors=True)
script = ('send.results.to.java(list(javaResult = 1:3))\n'
          'send.results.to.java(list(javaExpr = "x", javaResult = c(1.5, 2)))\n'
          'cat("next\\n")\n')


def session(fd):
    env = dict(os.environ, SHOME=shome, HOME=work, TOVAN_JAVA_DATA_OUTPUT_FD=str(fd))
    asan = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0')
    env['ASAN_OPTIONS'] = asan + ':detect_odr_violation=0'
    r = subprocess.run([vorel], input=script, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       cwd=work, env=env, pass_fds=(fd,), timeout=120)
    return r.stdout


def expect(name, out, reason):
    want = ['[1] FALSE\n', 'Error writing empty string to Java channel: %s.' % reason,
            'Error writing %d bytes to Java channel: %s' % (2, reason), 'next\n']
    for t in want:
        if t not in out:
            failures.append('%s: missing %r in:\n%s' % (name, t, out))
    if out.count('[1] FALSE') != 2:
        failures.append('%s: two FALSE answers expected in:\n%s' % (name, out))


r, w = os.pipe()
os.close(r)
expect('reader gone', session(w), os.strerror(errno.EPIPE))
os.close(w)
full = os.open('/dev/full', os.O_WRONLY)
expect('full device', session(full), os.strerror(errno.ENOSPC))
os.close(full)

if failures:
    print('\n\n'.join(failures))
    sys.exit(1)
print('ok')
