#!/usr/bin/env python3
"""Sessions under a low descriptor limit (as a desktop's soft limit of 256,
or lower): connections, pipes and devices left open until the limit must
be refused with a message naming it, while the session keeps reading its
library databases, can close what it opened and commits to .Data.

    fd_limit.py <Vorel> <SHOME>
"""
import os
import resource
import subprocess
import sys
import tempfile

vorel, shome = sys.argv[1], sys.argv[2]
failures = []


def session(work, script, limit):
    def lower():
        resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    env = dict(os.environ, SHOME=shome, HOME=work)
    asan = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0')
    env['ASAN_OPTIONS'] = asan + ':detect_odr_violation=0'
    r = subprocess.run([vorel], input=script, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       cwd=work, env=env, timeout=300, preexec_fn=lower, close_fds=True)
    return r.stdout


def expect(name, out, *texts, absent=()):
    for t in texts:
        if t not in out:
            failures.append('%s: missing %r in:\n%s' % (name, t, out))
    for t in absent:
        if t in out:
            failures.append('%s: unexpected %r in:\n%s' % (name, t, out))


LIMIT_TEXT = 'too many open files and connections (the limit is %d descriptors'

for limit in (64, 256):
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, '.Data'))
        n = limit + 50
        # File connections opened in a loop and never closed: the loop is
        # refused at some file, the names are still there to close by,
        # and the session goes on (look-ups, commits, q()).
        script = '''for(i in 1:%d) { f <- paste("f", i, sep = ""); cat("x\\n", file = f); assign(paste("c", i, sep = ""), file(f, "r"), where = 1) }
n <- sum(substring(ls(), 1, 1) == "c")
n > 10
for(i in 1:n) close(paste("f", i, sep = ""))
isOpen(get("c1"))
kept <- 1:10
cat("sum", sum(kept), "\\n")
p <- file("again", "w"); writeLines("fine", p); close(p)
readLines("again")
q()
''' % n
        out = session(work, script, limit)
        name = 'files under %d' % limit
        expect(name, out, 'Problem in file(f, "r"): Couldn\'t open file "f', LIMIT_TEXT % limit, '[1] T', '[1] F',
               'sum 55', '[1] "fine"', absent=('Too many open files', 'Couldn\'t find a function definition'))
        # what the session committed is there for the next one
        out = session(work, 'kept\nn > 10\n', limit)
        expect(name + ' (next session)', out, '[1]  1  2  3  4  5  6  7  8  9 10', '[1] T')

with tempfile.TemporaryDirectory() as work:
    os.mkdir(os.path.join(work, '.Data'))
    # Pipes (two descriptors while made, one kept): refused with the limit.
    script = '''for(i in 1:100) assign(paste("p", i, sep = ""), pipe("cat > /dev/null", "w"), where = 1)
for(nm in ls()[substring(ls(), 1, 1) == "p"]) close(get(nm))
after <- 3
after * 2
'''
    out = session(work, script, 64)
    expect('pipes', out, 'cannot create pipes for "cat > /dev/null": ' + LIMIT_TEXT % 64, '[1] 6',
           absent=('Too many open files', 'Couldn\'t find a function definition'))

with tempfile.TemporaryDirectory() as work:
    os.mkdir(os.path.join(work, '.Data'))
    # PostScript devices hold their files open; they are refused at the
    # headroom like connections.  The databases keep descriptors in reserve,
    # so that functions are still found and assignments still committed.
    # Devices tried again between assignments must not take the reserve.
    script = '''for(i in 1:100) postscript(paste("g", i, ".ps", sep = ""))
dev.cur() > 10
zz <- 5
zz + 1
''' + ''.join('postscript("h%d.ps")\nb%d <- %d\n' % (k, k, k) for k in range(1, 7)) + '''
while(dev.cur() > 1) dev.off()
dev.cur()
'''
    out = session(work, script, 64)
    expect('devices', out, 'for postscript output', '[1] T', '[1] 6', absent=('Too many open files',
           'Couldn\'t find a function definition', 'Can\'t create file'))
    for nm in ['zz'] + ['b%d' % k for k in range(1, 7)]:
        if not os.path.exists(os.path.join(work, '.Data', nm)):
            failures.append('devices: %s was not committed to .Data:\n%s' % (nm, out))

with tempfile.TemporaryDirectory() as work:
    os.mkdir(os.path.join(work, '.Data'))
    # A raised limit: a pipe opened after 1050 files has a descriptor past
    # 1024, and input waiting on it is still seen.
    script = '''for(i in 1:1050) { f <- paste("f", i, sep = ""); cat("x\\n", file = f); assign(paste("c", i, sep = ""), file(f, "r"), where = 1) }
p <- pipe("echo hi", "r")
s <- pipe("sleep 1", "w"); invisible(close(s))
inputWaiting(p)
readLines(p)
'''
    out = session(work, script, 1200)
    expect('high descriptors', out, '[1] TRUE\n[1] "hi"', absent=('Problem',))

if failures:
    print('\n\n'.join(failures))
    sys.exit(1)
print('fd_limit: all sessions as expected')
