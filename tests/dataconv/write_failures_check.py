"""Outputs that cannot be written, and the dcvconv driver.

Every writer aimed at a full device (a character device of the kind of
/dev/full, made in a folder of our own) answers an error that names the
file and the system's reason, exits 1, and leaves nothing beside the device;
formats that come in two files refuse a device before they make anything.
A transfer that stops on a value the output cannot hold (pspp writes the
input) leaves no output.  dcvconv prints its usage (every file-type code
with its format and ways) alone and with -h, closes what it opened on a read
error (no Quattro transfer file left in TMPDIR), and -O runs the storage-type
pass so that decimal columns of a text file reach Stata; pandas reads the
result.  Usage: write_failures_check.py DCVCONV"""
import errno
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = sys.argv[1]
failures = []
tmp = tempfile.mkdtemp()


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def dcvconv(*args, env=None):
    p = subprocess.run([DCVCONV] + [str(a) for a in args], capture_output=True, text=True, env=env)
    return p.returncode, p.stdout, p.stderr


def last_line(out):
    """What follows the dictionary lines: the answer, a message of several
    lines joined by spaces."""
    lines = [l for l in out.splitlines() if not l.startswith('dict')]
    return ' '.join(lines)


# The input: numbers and strings written by pandas.
src = os.path.join(tmp, 'in.dta')
pd.DataFrame({'x': [1.5, 2.0, 3.25], 's': ['a', 'bb', 'ccc']}).to_stata(src, write_index=False)

# The writers, and those whose output comes with a second file beside it.
WRITERS = [0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 29, 31, 32, 33,
           34, 35, 37, 38, 39, 40, 41, 46, 48, 51, 53, 54, 55, 56, 57]
PAIRED = {34, 39, 40, 41, 46, 55, 57}

dev_dir = os.path.join(tmp, 'dev')
os.mkdir(dev_dir)
full = os.path.join(dev_dir, 'full')
try:
    os.mknod(full, 0o666 | 0o020000, os.makedev(1, 7))
except OSError:
    full = None
    print('a full device cannot be made here (mknod needs privileges): the /dev/full cases are left out')

if full:
    for code in WRITERS:
        rc, out, _ = dcvconv('-x', '%d:%s' % (code, full), 14, src)
        msg = last_line(out)
        check('code %d exit' % code, rc, 1)
        check('code %d reports an error' % code, msg.startswith('error '), True)
        if code in PAIRED:
            check('code %d refuses a device' % code, 'is not a regular file' in msg, True)
        else:
            check('code %d gives the system reason (%s)' % (code, msg), 'No space left on device' in msg, True)
        check('code %d names the file (%s)' % (code, msg), full in msg, True)
        check('code %d asks for no e-mail' % code, 'email' in msg.lower(), False)
        check('code %d leaves nothing beside the device' % code, sorted(os.listdir(dev_dir)), ['full'])

# A header larger than the output's buffer (400 numbers) fails while the
# output is opened or at the first record, not at the close: the message
# still names the file and gives the system's reason.  The worksheet,
# older dBASE and Paradox writers refuse so many variables (their limits
# are 255, dBASE II's 32) before writing anything.
wide = os.path.join(tmp, 'wide.dta')
pd.DataFrame({'v%03d' % i: [1.0, 2.0] for i in range(400)}).to_stata(wide, write_index=False)
TOO_WIDE = {0: 255, 1: 255, 5: 32, 6: 255, 7: 255, 8: 255, 10: 255, 11: 255, 15: 255, 48: 255}
if full:
    for code in sorted(set(WRITERS) - PAIRED - set(TOO_WIDE)):
        rc, out, _ = dcvconv('-x', '%d:%s' % (code, full), 14, wide)
        msg = last_line(out)
        check('wide code %d exit' % code, rc, 1)
        check('wide code %d gives the system reason (%s)' % (code, msg), 'No space left on device' in msg, True)
        check('wide code %d names the file (%s)' % (code, msg), full in msg, True)
    for code, limit in sorted(TOO_WIDE.items()):
        rc, out, _ = dcvconv('-x', '%d:%s' % (code, full), 14, wide)
        check('wide code %d refused (%s)' % (code, last_line(out)), (rc, ' %d ' % limit in last_line(out)), (1, True))

# A data file beside a program that cannot take its records (the file-size
# limit stands for a full disk): the message names that file, not the
# program, and gives the system's reason; nothing is left.
many = os.path.join(tmp, 'many.dta')
pd.DataFrame({'x': [float(i) + 0.5 for i in range(3000)], 'y': [float(i) for i in range(3000)]}).to_stata(
    many, write_index=False)


def small_files():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))


for code in (39, 40, 41, 46, 55):
    d = os.path.join(tmp, 'limited%d' % code)
    os.mkdir(d)
    p = subprocess.run([DCVCONV, '-x', '%d:%s' % (code, os.path.join(d, 'o')), '14', many], capture_output=True,
                       text=True, preexec_fn=small_files)
    msg = last_line(p.stdout)
    check('code %d data file that cannot be written (%s)' % (code, msg),
          (p.returncode, os.path.join(d, 'o.dat') in msg, os.strerror(errno.EFBIG) in msg), (1, True, True))
    check('code %d data file that cannot be written leaves nothing' % code, os.listdir(d), [])

# The same writers to a regular file: each answers "wrote 3" (the failures
# above are the device's, not the writers').
for code in WRITERS:
    d = os.path.join(tmp, 'ok%d' % code)
    os.mkdir(d)
    rc, out, _ = dcvconv('-x', '%d:%s' % (code, os.path.join(d, 'out')), 14, src)
    check('code %d to a file' % code, (rc, last_line(out)), (0, 'wrote 3'))

# A value that cannot be a float stops the Stata transfer: no o.dta stays.
sps = os.path.join(tmp, 'mk.sps')
sav = os.path.join(tmp, 'big.sav')
with open(sps, 'w') as f:
    f.write("DATA LIST LIST /x (F8.2) y (F8.0).\nBEGIN DATA\n1.5 1\n1e300 2\nEND DATA.\n"
            "SAVE OUTFILE='%s'.\n" % sav)
subprocess.run(['pspp', '-o', os.path.join(tmp, 'pspp.txt'), sps], check=True, capture_output=True)
dta = os.path.join(tmp, 'o.dta')
rc, out, _ = dcvconv('-x', '14:' + dta, 22, sav)
check('float transfer exit', rc, 1)
check('float transfer message', 'can not be represented in a float' in out, True)
check('float transfer leaves no output', os.path.exists(dta), False)
# With the storage-type pass the same conversion goes through.
rc, out, _ = dcvconv('-O', 0, '-x', '14:' + dta, 22, sav)
check('optimised transfer', (rc, last_line(out)), (0, 'wrote 2'))
if rc == 0:
    back = pd.read_stata(dta)
    check('optimised values', (list(back['x']), list(back['y'])), ([1.5, 1e300], [1, 2]))

# A transfer that stops on a read error (the file cut inside its last case)
# leaves nothing of any writer: no output, no file beside it.
cut = os.path.join(tmp, 'cut.sav')
with open(sav, 'rb') as f, open(cut, 'wb') as g:
    g.write(f.read()[:-5])
for code in WRITERS:
    d = os.path.join(tmp, 'cut%d' % code)
    os.mkdir(d)
    rc, out, _ = dcvconv('-x', '%d:%s' % (code, os.path.join(d, 'o')), 22, cut)
    check('code %d stopped transfer exit' % code, (rc, last_line(out).startswith('error transfer')), (1, True))
    check('code %d stopped transfer leaves nothing' % code, os.listdir(d), [])
# A file beside the output that cannot be made is said, and the output goes.
for code, beside in ((34, 'o.data'), (39, 'o.dat'), (40, 'o.dat'), (41, 'o.dct'), (46, 'o.dat'), (55, 'o.dat'),
                     (57, 'o.asc')):
    d = os.path.join(tmp, 'blocked%d' % code)
    os.makedirs(os.path.join(d, beside))
    rc, out, _ = dcvconv('-x', '%d:%s' % (code, os.path.join(d, 'o')), 14, src)
    check('code %d blocked companion' % code, (rc, os.path.join(d, beside) in last_line(out)), (1, True))
    check('code %d blocked companion leaves nothing' % code, os.listdir(d), [beside])

# A comma-separated file with decimal columns reaches Stata with -O.
csv = os.path.join(tmp, 'dec.csv')
with open(csv, 'w') as f:
    f.write('x,y\n0.1,2\n123456.123,3\n-2.5,4\n')
dta2 = os.path.join(tmp, 'dec.dta')
rc, out, _ = dcvconv('-x', '14:' + dta2, 18, csv)
check('decimals without the pass fail', rc, 1)
check('decimals without the pass leave nothing', os.path.exists(dta2), False)
rc, out, _ = dcvconv('-O', 0, '-x', '14:' + dta2, 18, csv)
check('decimals with the pass', (rc, last_line(out)), (0, 'wrote 3'))
if rc == 0:
    back = pd.read_stata(dta2)
    check('decimal values', list(back['x']), [0.1, 123456.123, -2.5])
    check('whole values', list(back['y']), [2, 3, 4])

# A read error after a Quattro input was opened leaves no transfer file.
qdir = os.path.join(tmp, 'tmpdir')
os.mkdir(qdir)
wq1 = os.path.join(tmp, 'q.wq1')
rc, out, _ = dcvconv('-x', '11:' + wq1, 14, src)
check('quattro fixture', last_line(out), 'wrote 3')
env = dict(os.environ, TMPDIR=qdir)
for args in (['-w', 'x = ', 11, wq1], ['-k', 'keep x', '-x', '14:' + full if full else '/dev/full', 11, wq1],
             [11, wq1]):
    rc, out, _ = dcvconv(*args, env=env)
    check('quattro run %r leaves TMPDIR empty' % (args,), os.listdir(qdir), [])
check('quattro read', dcvconv(11, wq1)[0], 0)

# The usage text: every file-type code with its format and ways, the
# options and an example; alone and with -h.
rc_alone, alone, _ = dcvconv()
rc_h, helptext, _ = dcvconv('-h')
check('usage alone exit', rc_alone, 2)
check('usage -h exit', rc_h, 0)
check('usage alone and -h agree', alone, helptext)
rows = {}
for line in helptext.splitlines():
    m = re.match(r'^\s+(\d+)\s+(\S.*?)\s{2,}(read, write|read|write|write \(read as 29\))$', line)
    if m:
        rows[int(m.group(1))] = (m.group(2), m.group(3))
check('usage codes', sorted(rows), sorted(set(range(0, 59)) - {4, 21, 30, 47, 50} | {129}))
for code in WRITERS:
    check('usage says %d writes' % code, 'write' in rows.get(code, ('', ''))[1], True)
for code in (36, 49, 52, 129):
    check('usage says %d only reads' % code, rows.get(code, ('', ''))[1], 'read')
for opt in ('-h', '-x C:PATH', '-O FLAGS', '-k TEXT', '-w TEXT', '-o N=V', '-d C', '-S PATH'):
    check('usage lists %s' % opt, ('  ' + opt) in helptext, True)
check('usage has an example', 'example:' in helptext and 'dcvconv -O 1 -x 14:out.dta 18 in.csv' in helptext, True)
# Each code said to be written and read goes both ways through the library.
for code in WRITERS:
    # an R data file is read by its member (the data frame), not as a whole
    if rows.get(code, ('', ''))[1] != 'read, write' or code == 51:
        continue
    p = os.path.join(tmp, 'ok%d' % code, 'out')
    if code == 34:
        p += '.schema'
    rc, out, _ = dcvconv(code, p)
    end = out.splitlines()[-1] if out else ''
    check('code %d reads back what it wrote' % code, (rc, end), (0, 'end\t-1\t3'))
# Bad arguments are said, with the usage, on standard error.
for args in (['-z', '1', 18, csv], ['-o', 'x=1', 18, csv], ['-x', '14', 18, csv], ['nine', csv], ['-k']):
    rc, out, err = dcvconv(*args)
    check('bad arguments %r' % (args,), (rc, err.startswith('dcvconv: '), 'usage: dcvconv' in err), (2, True, True))

shutil.rmtree(tmp, ignore_errors=True)
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
