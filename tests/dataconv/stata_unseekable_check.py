"""A Stata file written onto an output that cannot be positioned (a FIFO, a
pipe as standard output) reaches its reader whole: the observation count in
its header is right, and pandas and readstat read back the values written.
A conversion that fails sends nothing to the FIFO, a full device (/dev/full)
still fails, and a regular file is written as before.
Usage: stata_unseekable_check.py DCVCONV"""
import atexit
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

import pandas as pd

DCVCONV = os.path.abspath(sys.argv[1])
failures = []
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)


def check(label, got, want):
    if got != want:
        failures.append(('%s: %r != %r' % (label, got, want))[:400])


N = 3000
xs = [i * 1.5 - 7.25 for i in range(N)]
ss = ['s%04d' % i for i in range(N)]  # one width: the reader sizes strings by the first lines
src = os.path.join(tmp, 'in.csv')
with open(src, 'w') as f:
    f.write('x,s\n' + ''.join('%r,%s\n' % (x, s) for x, s in zip(xs, ss)))


def run(args):
    """Status, standard output, and both streams as text."""
    p = subprocess.run([DCVCONV] + args, capture_output=True, cwd=tmp, timeout=60)
    return p.returncode, p.stdout, (p.stdout + p.stderr).decode(errors='replace')


def through_fifo(args, name):
    """Runs dcvconv with its output (type 14) on a FIFO that a thread reads;
    what the reader got and dcvconv's status and messages."""
    fifo = os.path.join(tmp, name)
    args = args[:-2] + ['14:' + name] + args[-2:]
    if os.path.exists(fifo):
        os.unlink(fifo)
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(open(fifo, 'rb').read()))
    reader.start()
    rc, _, err = run(args)
    reader.join(timeout=10)
    if reader.is_alive():
        # dcvconv never opened it: the reader still waiting to open is let
        # go (without blocking when it has gone meanwhile)
        try:
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:
            pass
        reader.join(timeout=30)
    os.unlink(fifo)
    return (got[0] if got else None), rc, err


def read_back(data):
    """The observation count of the header, and the values pandas and
    readstat read."""
    nobs = struct.unpack('<i', data[6:10])[0]
    frame = pd.read_stata(io.BytesIO(data))
    path = os.path.join(tmp, 'back.dta')
    with open(path, 'wb') as f:
        f.write(data)
    csv = subprocess.run(['readstat', path, '-'], capture_output=True, text=True).stdout
    rs = pd.read_csv(io.StringIO(csv)) if csv.strip() else pd.DataFrame({'x': [], 's': []})
    os.unlink(path)
    return (nobs, list(frame['x']), list(frame['s']), list(rs['x']), list(rs['s']))


want = (N, xs, ss, xs, ss)

# onto a FIFO: whole, and said written
for fmt, opt in (('114', []), ('113', ['-o', '77=265']), ('105', ['-o', '77=4'])):
    data, rc, err = through_fifo(opt + ['-x', '18', src], 'out%s.dta' % fmt)
    check('FIFO %s: status and message' % fmt, (rc, 'wrote %d' % N in err, 'Disk Full' in err), (0, True, False))
    check('FIFO %s: format' % fmt, data[:1] if data else None, bytes([int(fmt)]))
    if data:
        check('FIFO %s: read back' % fmt, read_back(data), want)

# standard output that is a pipe: the same
rc, out, err = run(['-x', '14:stdout', '18', src])
check('pipe: status', (rc, 'wrote %d' % N in err, 'Disk Full' in err), (0, True, False))
if out:
    check('pipe: read back', read_back(out), want)

# a regular file: the same bytes as through the FIFO
rc, _, err = run(['-x', '14:plain.dta', '18', src])
check('file: status', rc, 0)
data, rc, err = through_fifo(['-x', '18', src], 'again.dta')
with open(os.path.join(tmp, 'plain.dta'), 'rb') as f:
    check('file: the bytes the FIFO got', f.read() == data, True)

# a conversion that fails part way (its Stata input cut short) sends nothing
with open(os.path.join(tmp, 'plain.dta'), 'rb') as f:
    whole = f.read()
with open(os.path.join(tmp, 'cut.dta'), 'wb') as f:
    f.write(whole[:len(whole) // 2])
data, rc, err = through_fifo(['-x', '14', 'cut.dta'], 'failed.dta')
check('failed: status', (rc, 'error transfer' in err), (1, True))
check('failed: the reader got nothing', data, b'')

# a full device still fails
rc, _, err = run(['-x', '14:/dev/full', '18', src])
check('/dev/full: fails', (rc, 'wrote' in err, 'Error writing data' in err), (1, False, True))

check('nothing left beside the outputs', sorted(os.listdir(tmp)), ['cut.dta', 'in.csv', 'plain.dta'])

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
