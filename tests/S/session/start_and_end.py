#!/usr/bin/env python3
"""A session's start and end as the user meets them: the session log opens
with its "Start:" line (no task of the start-up logged before it), a log
that cannot be opened is said once and the session goes on, and the end of
input typed at a terminal (Ctrl-D) ends the prompt's line, so that what
the session writes as it ends and the shell's prompt after it start on
lines of their own; so does Ctrl-D at the prompts of scan() and
readline(), and scan() gives the values read; text typed without a line
end is run at the next Ctrl-D, which ends the input.

    start_and_end.py <Vorel> <SHOME>
"""
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time

vorel, shome = sys.argv[1], sys.argv[2]
failures = []


def environment(work, **extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith('S_')}
    env.update(SHOME=shome, HOME=work)
    env['ASAN_OPTIONS'] = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0') + ':detect_odr_violation=0'
    env.update(extra)
    return env


def piped(work, text, **extra):
    """A session with its input from a pipe: status and merged output."""
    p = subprocess.run([vorel], input=text.encode(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       cwd=work, env=environment(work, **extra), timeout=120)
    return p.returncode, p.stdout.decode()


# The log: its first line is the start, then the notes of the user, the
# installation and a batch session's files (resolved, or as given when
# they cannot be), and the tasks numbered from 1 after them.
with tempfile.TemporaryDirectory() as work:
    os.mkdir(os.path.join(work, '.Data'))
    open(os.path.join(work, 'in.S'), 'w').close()
    log = os.path.join(work, 'session.log')
    status, out = piped(work, 'x <- 1\nx\n', S_LOGFILE=log, S_BATCH_INPUT='in.S', S_BATCH_OUTPUT='nosuch/out')
    lines = open(log).read().splitlines()
    if status != 0 or out != '[1] 1\n':
        failures.append('logged session: status %d, output %r' % (status, out))
    if not lines or not lines[0].startswith('  Start: Tovan 1.0 for LINUX_64 started at '):
        failures.append('the log does not open with its start: %r' % lines[:3])
    notes = ['   Note: User=', '   Note: Tovan is installed in directory ' + os.path.realpath(shome),
             '   Note: Input file is ' + os.path.realpath(os.path.join(work, 'in.S')),
             '   Note: Output file is nosuch/out']
    if len(lines) < 5 or not lines[1].startswith(notes[0]) or lines[2:5] != notes[1:]:
        failures.append('the notes after the start: %r, wanted %r' % (lines[1:5], notes))
    tasks = [int(m.group(1)) for m in (re.match(r'   Time: Task #(\d+) succeeded', l) for l in lines) if m]
    if not tasks or tasks != list(range(1, len(tasks) + 1)):
        failures.append('tasks not numbered from 1 after the start: %r' % lines)
    if not lines or not lines[-1].startswith('   Quit: End session at '):
        failures.append('the log does not end with the end of the session: %r' % lines[-2:])

# A log that cannot be opened: one warning naming the file and the reason,
# the session's work done all the same, nothing made.
for where, reason in (('missing/session.log', 'No such file or directory'), ('folder', 'Is a directory')):
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, '.Data'))
        os.mkdir(os.path.join(work, 'folder'))
        log = os.path.join(work, where)
        status, out = piped(work, 'x <- 1\nx\ny <- x + 1\ny\n', S_LOGFILE=log)
        want = ('Warning: Cannot open file "%s" for writing (%s): the session log that S_LOGFILE names is not kept\n'
                '[1] 1\n[1] 2\n' % (log, reason))
        if status != 0 or out != want:
            failures.append('log %s: status %d, output %r, wanted %r' % (where, status, out, want))
        if os.path.exists(os.path.join(work, 'missing')):
            failures.append('log %s: a folder was made' % where)


def at_terminal(work, keys):
    """A session at a pseudo-terminal: each of `keys` typed once the output
    holds the text paired with it; the whole output once the session ends."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execve(vorel, [vorel], environment(work))
    out = b''
    deadline = time.monotonic() + 60

    def read_until(marker):
        nonlocal out
        while (marker is None or marker not in out) and time.monotonic() < deadline:
            r, _, _ = select.select([fd], [], [], 0.1)
            if r:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:  # the session has ended
                    return False
                if not chunk:
                    return False
                out += chunk
        return True

    for wait_for, key in keys:
        read_until(wait_for)
        os.write(fd, key)
    read_until(None)
    os.close(fd)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), out


# Ctrl-D at the prompt, with and without a .Last that writes as the session ends.
cases = [
    ('plain', [(b'> ', b'1 + 1\n'), (b'[1] 2\r\n> ', b'\x04')], b'> 1 + 1\r\n[1] 2\r\n> \r\n'),
    ('.Last', [(b'> ', b'.Last <- function() cat("bye\\n")\n'), (b'\r\n> ', b'\x04')], b'> \r\nbye\r\n'),
    ('unfinished', [(b'> ', b'1 +\n'), (b'+ ', b'\x04'), (b'overall)\r\n> ', b'\x04')],
     b'+ \r\nProblem: Unexpected end of file after "+" on input line 2 (line 1 overall)\r\n> \r\n'),
    # Ctrl-D ends what scan() reads (the values typed are its value; it was
    # "Input error ... Resource temporarily unavailable", the values lost)
    # and readline()'s line, each on its own prompt's line.
    ('scan', [(b'> ', b'x <- scan()\n'), (b'1: ', b'1 2\n'), (b'3: ', b'\x04'), (b'3: \r\n> ', b'x\n'),
              (b'[1] 1 2\r\n> ', b'\x04')], b'1: 1 2\r\n3: \r\n> x\r\n[1] 1 2\r\n> \r\n'),
    ('readline', [(b'> ', b'readline("name? ")\n'), (b'name? ', b'\x04'), (b'[1] ""\r\n> ', b'\x04')],
     b'name? \r\n[1] ""\r\n> \r\n'),
    # Text typed without a line end is sent by a first Ctrl-D; a second is
    # the end of input, as at the end of a file: the text is run and the
    # session ends (it took a third Ctrl-D to run it, a fourth to end).
    ('no line end', [(b'> ', b'1 + 1\x04'), (b'1 + 1', b'\x04')], b'> 1 + 1\r\n[1] 2\r\n> \r\n'),
    # readline() takes such text as its line; the session goes on
    ('readline, no line end', [(b'> ', b'readline("name? ")\n'), (b'\r\nname? ', b'bob\x04'), (b'bob', b'\x04'),
                               (b'[1] "bob"\r\n> ', b'\x04')], b'name? bob\r\n[1] "bob"\r\n> \r\n'),
    # so does scan(): the values typed before the first Ctrl-D are read, the
    # second ends what it reads, as a file's end does (it took a third)
    ('scan, no line end', [(b'> ', b'x <- scan()\n'), (b'1: ', b'1 2\x04'), (b'1 2', b'\x04'),
                           (b'\r\n> ', b'x\n'), (b'[1] 1 2\r\n> ', b'\x04')], b'1: 1 2\r\n> x\r\n[1] 1 2\r\n> \r\n'),
    ('scan, a line then no line end', [(b'> ', b'x <- scan()\n'), (b'1: ', b'1 2\n'), (b'3: ', b'3\x04'),
                                       (b'3: 3', b'\x04'), (b'\r\n> ', b'x\n'), (b'[1] 1 2 3\r\n> ', b'\x04')],
     b'3: 3\r\n> x\r\n[1] 1 2 3\r\n> \r\n'),
]
for name, keys, tail in cases:
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, '.Data'))
        status, out = at_terminal(work, keys)
        if status != 0 or not out.endswith(tail):
            failures.append('Ctrl-D (%s): status %d, output %r, wanted it to end with %r' % (name, status, out, tail))

for f in failures:
    print('FAIL', f)
print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
