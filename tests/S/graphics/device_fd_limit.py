#!/usr/bin/env python3
"""Devices opened until the descriptor limit: each kind of device (and the
files of contour.save) is refused before anything is opened while the
session's own files would be left short, with a message naming the limit;
the session goes on, what it opened can be closed and the files the
devices wrote are whole PostScript that ghostscript reads.

    device_fd_limit.py <Vorel> <SHOME>
"""
import glob
import os
import resource
import subprocess
import sys
import tempfile

vorel, shome = sys.argv[1], sys.argv[2]
failures = []
LIMIT = 64
REFUSAL = (': too many open files and connections (the limit is %d descriptors, of which 16 are kept for the '
           "session's own files): dev.off() or close() some" % LIMIT)


def session(work, script):
    def lower():
        resource.setrlimit(resource.RLIMIT_NOFILE, (LIMIT, LIMIT))
    env = dict(os.environ, SHOME=shome, HOME=work)
    asan = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0')
    env['ASAN_OPTIONS'] = asan + ':detect_odr_violation=0'
    r = subprocess.run([vorel], input=script, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       cwd=work, env=env, timeout=300, preexec_fn=lower, close_fds=True)
    return r.stdout


def expect(out, *texts, absent=()):
    for t in texts:
        if t not in out:
            failures.append('missing %r in:\n%s' % (t, out))
    for t in absent:
        if t in out:
            failures.append('unexpected %r in:\n%s' % (t, out))


with tempfile.TemporaryDirectory() as work:
    os.mkdir(os.path.join(work, '.Data'))
    with open(os.path.join(work, 'keep.ps'), 'w') as f:
        f.write('kept\n')
    script = '''for(i in 1:100) { postscript(paste("g", i, ".ps", sep = "")); plot(1:i) }
n <- dev.count()
n > 10
postscript("keep.ps")
pdf.graph("h.pdf")
pic("a.pic")
printer(file = "a.prn")
hpgl(file = "a.hpgl")
graphicsPipe("%s")
contour.save(z = matrix(1:4, 2), levels = 2, files = "c.txt")
zz <- n + 1
zz - n
dev.off()
f <- file("conn", "w"); writeLines("fine", f); close(f)
readLines("conn")
while(dev.cur() > 1) dev.off()
dev.cur()
''' % os.path.join(os.path.dirname(os.path.abspath(vorel)), 'fixtures', 'fakedev')
    out = session(work, script)
    refused = [l for l in out.splitlines() if 'for postscript output' in l]
    expect(out, '[1] T', REFUSAL, 'Cannot open keep.ps for postscript output' + REFUSAL,
           'Cannot open h.pdf for PDF output' + REFUSAL, 'Cannot open a.pic for pic output' + REFUSAL,
           'Cannot open a.prn for printer output' + REFUSAL, 'Cannot open file' + REFUSAL,
           'Cannot create communications pipe to graphics program' + REFUSAL,
           'Cannot open files for contour data' + REFUSAL, '[1] "fine"',
           absent=('Too many open files', 'Couldn\'t find a function definition', 'Can\'t create file'))
    # the loop stopped at the first refusal; that device's file was never made
    first = [l for l in refused if l.startswith('Problem in postscript(') and ': Cannot open g' in l]
    if len(first) != 1:
        failures.append('one refusal of the loop expected:\n%s' % out)
    else:
        name = first[0].split('Cannot open ')[1].split(' ')[0]
        if os.path.exists(os.path.join(work, name)):
            failures.append('%s was made although its device was refused' % name)
    for nm in ('h.pdf', 'a.pic', 'a.prn', 'a.hpgl', 'c.txt'):
        if os.path.exists(os.path.join(work, nm)):
            failures.append('%s was made although its device was refused' % nm)
    with open(os.path.join(work, 'keep.ps')) as f:
        if f.read() != 'kept\n':
            failures.append('keep.ps was truncated by a refused device')
    if not os.path.exists(os.path.join(work, '.Data', 'zz')):
        failures.append('zz was not committed to .Data:\n%s' % out)
    files = sorted(glob.glob(os.path.join(work, 'g*.ps')))
    if len(files) < 10:
        failures.append('only %d device files:\n%s' % (len(files), out))
    for path in files:
        r = subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=nullpage', path],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        if r.returncode != 0 or r.stdout.strip():
            failures.append('ghostscript on %s: %s' % (os.path.basename(path), r.stdout))
        with open(path) as f:
            if '%%Trailer' not in f.read():
                failures.append('%s has no trailer' % os.path.basename(path))

if failures:
    print('\n\n'.join(failures))
    sys.exit(1)
print('device_fd_limit: all sessions as expected')
