"""Writers that go back to patch what they wrote (counts and offsets in a
header, pages written last, records padded by position) reach a reader on
a FIFO or a pipe whole: the bytes are those written to a plain file of the
same name, and outside readers (readstat, PSPP, pandas, openpyxl) and our
own read the values back.  A conversion that fails part way sends nothing.
Usage: unseekable_writers_check.py DCVCONV"""
import atexit
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

import openpyxl
import pandas as pd

DCVCONV = os.path.abspath(sys.argv[1])
failures = []
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)
os.environ['TMPDIR'] = tmp  # where a gathered output's temporary file goes
for d in ('plain', 'fifo'):
    os.mkdir(os.path.join(tmp, d))


def check(label, got, want):
    if got != want:
        failures.append(('%s: %r != %r' % (label, got, want))[:400])


N = 3000
xs = [i * 1.5 - 7.25 for i in range(N)]
ss = ['s%04d' % i for i in range(N)]
src = os.path.join(tmp, 'in.csv')
with open(src, 'w') as f:
    f.write('x,s\n' + ''.join('%r,%s\n' % (x, s) for x, s in zip(xs, ss)))


def run(args):
    p = subprocess.run([DCVCONV] + args, capture_output=True, cwd=tmp, timeout=60)
    return p.returncode, p.stdout, (p.stdout + p.stderr).decode(errors='replace')


def through_fifo(code, name, inp):
    """dcvconv writing file type `code` onto a FIFO fifo/NAME that a thread
    reads; what the reader got, dcvconv's status and messages."""
    fifo = os.path.join(tmp, 'fifo', name)
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(open(fifo, 'rb').read()))
    reader.start()
    rc, _, err = run(['-x', '%d:fifo/%s' % (code, name)] + inp)
    reader.join(timeout=10)
    if reader.is_alive():
        try:  # dcvconv never opened it: the waiting reader is let go
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:
            pass
        reader.join(timeout=30)
    os.unlink(fifo)
    return (got[0] if got else None), rc, err


def plain(code, name):
    path = os.path.join(tmp, 'plain', name)
    rc, _, err = run(['-x', '%d:plain/%s' % (code, name), '18', src])
    check('%d: plain file written' % code, (rc, 'wrote %d' % N in err), (0, True))
    with open(path, 'rb') as f:
        data = f.read()
    os.unlink(path)
    return data


def saved(data, name):
    path = os.path.join(tmp, name)
    with open(path, 'wb') as f:
        f.write(data)
    return path


def ours(code):
    """Our reader's record count and first and last records."""
    def read(data, name):
        path = saved(data, name)
        out = subprocess.run([DCVCONV, str(code), path], capture_output=True, text=True).stdout.splitlines()
        os.unlink(path)
        recs = [l for l in out if l.startswith('rec\t')]
        return len(recs), recs[:1], recs[-1:]
    return read


def want_ours(code):
    return (N, ['rec\t0:-7.25\t0:s0000'], ['rec\t0:4491.25\t0:s2999'])


def spss(data, name):
    """The case count of the header, readstat's and PSPP's reading."""
    path = saved(data, name)
    rs = pd.read_csv(io.StringIO(subprocess.run(['readstat', path, '-'], capture_output=True, text=True).stdout))
    ps = subprocess.run(['pspp', '-O', 'format=csv', '-o', '-'], capture_output=True, text=True,
                        input='GET FILE="%s".\nDESCRIPTIVES x.\n' % path).stdout
    os.unlink(path)
    return (struct.unpack('<i', data[80:84])[0], len(rs), list(rs['x'][-2:]), list(rs['s'][-2:]),
            'x,%d,' % N in ps)


def sas(fmt):
    def read(data, name):
        frame = pd.read_sas(io.BytesIO(data), format=fmt, encoding='latin-1')
        return len(frame), list(frame['X' if 'X' in frame else 'x'][-2:]), list(frame['S' if 'S' in frame else 's'][-2:])
    return read


def xlsx(data, name):
    rows = list(openpyxl.load_workbook(io.BytesIO(data), read_only=True).active.iter_rows(values_only=True))
    return len(rows) - 1, list(rows[-1])


def reading(reader, data, name):
    """What the reader finds, or the error it raised (a broken file)."""
    try:
        return reader(data, name)
    except Exception as e:  # noqa: BLE001 - any reader failure is a finding
        return 'raised %s' % type(e).__name__


last2 = (xs[-2:], ss[-2:])
# file type, file name, a reader of the bytes and what it should find
table = [
    (0, 'out.wk1', None, None),
    (11, 'out.wq1', None, None),
    (2, 'out.dbf', None, None),
    (5, 'out2.dbf', None, None),
    (7, 'out.xls', None, None),
    (9, 'out.dat', ours(9), want_ours(9)),
    (10, 'out.db', ours(10), want_ours(10)),
    (12, 'out.xpt', sas('xport'), (N,) + last2),
    (20, 'out.ssd', ours(20), want_ours(20)),
    (22, 'out.sav', spss, (N, N, xs[-2:], ss[-2:], True)),
    (35, 'out.jmp', ours(35), want_ours(35)),
    (38, 'out.sas7bdat', sas('sas7bdat'), (N,) + last2),
    (54, 'out.xlsx', xlsx, (N, [xs[-1], ss[-1]])),
]

for code, name, reader, want in table:
    before = plain(code, name)
    data, rc, err = through_fifo(code, name, ['18', src])
    after = plain(code, name)
    check('%d: FIFO status and message' % code, (rc, 'wrote %d' % N in err), (0, True))
    # a time stamp in the header may have moved on between the runs
    check('%d: the FIFO got the plain file\'s bytes' % code, data in (before, after), True)
    if reader and data:
        check('%d: read back from the FIFO' % code, reading(reader, data, 'back_' + name), want)

# standard output that is a pipe: whole, and said written
for code, name, reader, want in ((22, 'pipe.sav', spss, (N, N, xs[-2:], ss[-2:], True)),
                                 (9, 'pipe.dat', ours(9), want_ours(9))):
    rc, out, err = run(['-x', '%d:stdout' % code, '18', src])
    check('%d: pipe status' % code, (rc, 'wrote %d' % N in err), (0, True))
    check('%d: read back from the pipe' % code, reading(reader, out, name) if out else None, want)

# a conversion that fails part way (its Stata input cut short) sends nothing
rc, _, _ = run(['-x', '14:plain/whole.dta', '18', src])
with open(os.path.join(tmp, 'plain', 'whole.dta'), 'rb') as f:
    whole = f.read()
saved(whole[:len(whole) // 2], 'cut.dta')
for code, name, _, _ in table:
    data, rc, err = through_fifo(code, name, ['14', 'cut.dta'])
    check('%d failed: status' % code, (rc, 'error transfer' in err), (1, True))
    check('%d failed: the reader got nothing' % code, data, b'')

check('nothing left beside the outputs', sorted(os.listdir(tmp)), ['cut.dta', 'fifo', 'in.csv', 'plain'])
check('no FIFO left', os.listdir(os.path.join(tmp, 'fifo')), [])

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
