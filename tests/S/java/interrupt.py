#!/usr/bin/env python3
"""An interrupt (Ctrl-C) while S code waits for a Java call: the first ends
a Java sleep at once, the third stops a Java loop that never ends; the
session then says "Interrupt", goes on with the next expression, and a
later Java sleep is not cut short by the old interrupt.  One interrupt also
stops the conversion of a long result.  The VM runs with -Xcheck:jni and
must report no JNI warnings.

    interrupt.py <Vorel> <SHOME> <Java test classes>
"""
import atexit
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

vorel, shome, classes = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []
work = tempfile.mkdtemp(prefix='vorel-jintr-')
atexit.register(shutil.rmtree, work, ignore_errors=True)


def session(script, started, interrupts):
    """Runs the script; once the Java call has said it started, sends the
    interrupts 0.3 s apart.  Returns the output."""
    env = dict(os.environ, SHOME=shome, HOME=work, JAVA_TOOL_OPTIONS='-Xcheck:jni')
    env.pop('CLASSPATH', None)
    asan = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0')
    env['ASAN_OPTIONS'] = asan + ':detect_odr_violation=0'
    # an interrupt must reach the engine even when this test was started
    # with interrupts ignored (a background job)
    p = subprocess.Popen([vorel], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         cwd=work, env=env, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    p.stdin.write(script.encode())
    p.stdin.close()
    p.stdin = None
    out = b''
    deadline = time.time() + 120
    while started not in out and time.time() < deadline:
        if not select.select([p.stdout], [], [], 1)[0]:
            continue
        chunk = os.read(p.stdout.fileno(), 4096)
        if not chunk:
            break
        out += chunk
    time.sleep(0.3)  # the call is under way
    for _ in range(interrupts):
        p.send_signal(signal.SIGINT)
        time.sleep(0.3)
    try:
        rest, _ = p.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        p.kill()
        rest, _ = p.communicate()
        rest += b'\n<the session did not end>'
    return (out + rest).decode(errors='replace')


def expect(name, out, *texts):
    for t in texts:
        if t not in out:
            failures.append('%s: missing %r in:\n%s' % (name, t, out))
    if 'WARNING in native method' in out or 'FATAL ERROR in native method' in out:
        failures.append('%s: JNI warnings in:\n%s' % (name, out))


attach = 'java.attach.class.path("%s")\n' % classes
# one interrupt ends a sleep of ten minutes; the next lines run, and a later
# short sleep takes its time in full (the thread keeps no interrupt status)
out = session(attach + '{java.call("JFix", "sleepFor", "(I)V", list(600000L)); cat("not here\\n")}\n'
              'cat("next\\n")\n'
              'java.call("JFix", "sleepFor", "(I)V", list(300L))\n'
              'cat("slept\\n")\n', b'sleeping', 1)
expect('sleep', out, 'Interrupt\nnext\n', 'NULL\nslept\n')
if 'not here' in out:
    failures.append('sleep: the expression went on after the interrupt:\n' + out)
# three interrupts stop a loop without end
out = session(attach + '{java.call("JFix", "spinForever", "()J"); cat("not here\\n")}\n'
              'cat("next\\n")\n'
              'java.call("JFix", "i", "(I)I", list(4L))\n', b'spinning', 3)
expect('loop', out, 'Interrupt\nnext\n[1] 4\n')
if 'not here' in out:
    failures.append('loop: the expression went on after the interrupt:\n' + out)
# one interrupt stops the conversion of a long result: of a million
# elements, far fewer are taken from the collection
out = session(attach + 'x <- java.call("JFix", "countedList", "(I)Ljava/util/Collection;", list(1000000L))\n'
              'cat("taken", java.call("JFix", "taken", "()I"), "\\n")\n', b'made', 1)
expect('conversion', out, 'Interrupt\n', 'taken ')
taken = [l for l in out.splitlines() if l.startswith('taken ')]
if not taken or int(taken[0].split()[1]) >= 1000000:
    failures.append('conversion: every element was converted after the interrupt:\n' + out)

if failures:
    print('\n\n'.join(failures))
    sys.exit(1)
print('ok')
