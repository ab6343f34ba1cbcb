"""A conversion that fails leaves the files it was to replace as they were.

For a table of output formats (Stata, an SPSS system file whose header is
patched at the close, delimited text with its schema beside it, Triple-S
with its data file beside it, XLSX, SAS 7), an existing output and its
companion files are kept byte for byte, with nothing else left in the
folder, when the conversion fails: the file-size limit is met (the process
killed by the signal, or the signal ignored and the write failing), the input
is a Stata file cut short, the program is sent SIGTERM while it waits for
the rest of its input (a FIFO), or the writer refuses the output after it
was opened.  A conversion that succeeds replaces
them, and its output opens in its tool (pandas, pspp-convert, openpyxl);
a replaced file keeps its permissions, a new one takes the creation mask.
A target that is a symbolic link is refused as before (the link and the
file it names stay); /dev/null and a FIFO are written in place.
Usage: kept_outputs_check.py DCVCONV"""
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

import openpyxl
import pandas as pd

DCVCONV = os.path.abspath(sys.argv[1])
failures = []
tmp = tempfile.mkdtemp()


def check(label, got, want):
    if got != want:
        failures.append('%s: %r, wanted %r' % (label, got, want))


def run(args, cwd, limit=None, ignore_xfsz=False, umask=None):
    def prepare():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        if ignore_xfsz:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        if umask is not None:
            os.umask(umask)
    p = subprocess.run([DCVCONV] + [str(a) for a in args], capture_output=True, text=True, cwd=cwd,
                       preexec_fn=prepare)
    return p.returncode, p.stdout + p.stderr


N = 20000
frame = pd.DataFrame({'x': [i * 1.5 for i in range(N)], 's': ['s%d' % i for i in range(N)]})
src = os.path.join(tmp, 'in.dta')
frame.to_stata(src, write_index=False)
data = open(src, 'rb').read()
cut = os.path.join(tmp, 'cut.dta')
open(cut, 'wb').write(data[:len(data) // 2])


def read_back(code, path):
    """The first and last x of a written output, read by the format's tool."""
    if code == 14:
        x = list(pd.read_stata(path)['x'])
    elif code == 22:
        csv = path + '.csv'
        subprocess.run(['pspp-convert', path, csv], check=True, capture_output=True)
        x = list(pd.read_csv(csv)['x'])
        os.unlink(csv)
    elif code == 18:
        x = list(pd.read_csv(path)['x'])
    elif code == 54:
        ws = openpyxl.load_workbook(path, read_only=True).worksheets[0]
        rows = list(ws.iter_rows(values_only=True))
        x = [r[0] for r in rows[1:]]
    elif code == 38:
        x = list(pd.read_sas(path, format='sas7bdat').iloc[:, 0])  # the name is upper-cased
    elif code == 57:
        # Triple-S: the data file beside the definition holds the records.
        x = [len(open(os.path.splitext(path)[0] + '.asc').read().splitlines())] * 2
        return x[0], None
    return len(x), (float(x[0]), float(x[-1]))


# (code, output, companions made beside it)
FORMATS = [(14, 'out.dta', []), (22, 'out.sav', []), (18, 'out.csv', ['out.SCH']),
           (57, 'out.sss', ['out.asc']), (54, 'out.xlsx', []), (38, 'out.sas7bdat', [])]


def plant(d, names):
    """Old files under the names the conversion writes: distinct bytes each,
    one of them not readable by others."""
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    kept = {}
    for k, n in enumerate(names):
        body = ('old file %s\n' % n).encode() * (k + 3)
        with open(os.path.join(d, n), 'wb') as f:
            f.write(body)
        kept[n] = body
    os.chmod(os.path.join(d, names[0]), 0o600)
    return kept


def mode_of(path):
    return stat.S_IMODE(os.stat(path).st_mode) if os.path.exists(path) else None


def contents(d):
    out = {}
    for n in sorted(os.listdir(d)):
        with open(os.path.join(d, n), 'rb') as f:
            out[n] = f.read()
    return out


def sigterm_while_reading(code, out, d):
    """dcvconv reads a FIFO that is given part of the input and held open;
    once its temporary is there it is sent SIGTERM."""
    fifo = os.path.join(d, '..', 'in%d.fifo' % code)
    if os.path.exists(fifo):
        os.unlink(fifo)
    os.mkfifo(fifo)
    before = set(os.listdir(d))
    p = subprocess.Popen([DCVCONV, '-x', '%d:%s' % (code, out), '18', fifo], cwd=d,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    w = open(fifo, 'w')
    w.write('x,s\n' + ''.join('%d.5,t%d\n' % (i, i) for i in range(3000)))
    w.flush()
    started = False
    for _ in range(500):  # up to 5 s for the output to be started
        if set(os.listdir(d)) - before:
            started = True
            break
        time.sleep(0.01)
    p.send_signal(signal.SIGTERM)
    rc = p.wait(timeout=20)
    try:
        w.close()
    except BrokenPipeError:
        pass
    os.unlink(fifo)
    return started, rc


for code, out, comps in FORMATS:
    d = os.path.join(tmp, 'f%d' % code)
    names = [out] + comps
    arg = '%d:%s' % (code, out)
    for case in ('size limit, killed', 'size limit, signal ignored', 'input cut short', 'SIGTERM'):
        kept = plant(d, names)
        if case == 'size limit, killed':
            rc, log = run(['-x', arg, '14', src], d, limit=20000)
            check('%d %s: killed by SIGXFSZ' % (code, case), rc, -signal.SIGXFSZ)
        elif case == 'size limit, signal ignored':
            rc, log = run(['-x', arg, '14', src], d, limit=20000, ignore_xfsz=True)
            check('%d %s: fails' % (code, case), (rc, 'wrote' in log), (1, False))
        elif case == 'input cut short':
            rc, log = run(['-x', arg, '14', cut], d)
            check('%d %s: fails' % (code, case), (rc, 'error transfer' in log), (1, True))
        else:
            started, rc = sigterm_while_reading(code, out, d)
            check('%d %s: under way, then ended by the signal' % (code, case), (started, rc),
                  (True, -signal.SIGTERM))
        check('%d %s: the old files kept, nothing else left' % (code, case), contents(d), kept)
        check('%d %s: the permissions kept' % (code, case), mode_of(os.path.join(d, out)), 0o600)

    # A conversion that succeeds replaces them; a replaced file keeps its
    # permissions.
    kept = plant(d, names)
    rc, log = run(['-x', arg, '14', src], d, umask=0o077)
    check('%d success: written' % code, (rc, 'wrote %d' % N in log), (0, True))
    now = contents(d)
    check('%d success: only its files' % code, sorted(now), sorted(names))
    for n in names:
        check('%d success: %s replaced' % (code, n), now.get(n) != kept[n], True)
    check('%d success: the permissions kept' % code, mode_of(os.path.join(d, out)), 0o600)
    want = (N, None) if code == 57 else (N, (0.0, (N - 1) * 1.5))
    check('%d success: read back' % code, read_back(code, os.path.join(d, out)), want)

    # A new output takes the mode a plain create gives under the mask.
    shutil.rmtree(d)
    os.makedirs(d)
    rc, log = run(['-x', arg, '14', src], d, umask=0o027)
    check('%d new: written' % code, (rc, sorted(os.listdir(d))), (0, sorted(names)))
    for n in names:
        check('%d new: %s mode' % (code, n), mode_of(os.path.join(d, n)), 0o640)

# A writer that refuses the output after it was opened (Triple-S named with
# its own data file's name) leaves the file there as it was.
d = os.path.join(tmp, 'refused')
os.makedirs(d)
with open(os.path.join(d, 'out.asc'), 'wb') as f:
    f.write(b'old data\n')
rc, log = run(['-x', '57:out.asc', '14', src], d)
check('refused after opening: fails', (rc, 'it would replace the definition' in log), (1, True))
check('refused after opening: kept', contents(d), {'out.asc': b'old data\n'})

# A target that is a symbolic link is not written through (as before): the
# link and the file it names stay, and no temporary is left.
d = os.path.join(tmp, 'link')
os.makedirs(d)
with open(os.path.join(d, 'real.dta'), 'wb') as f:
    f.write(b'precious\n')
os.symlink('real.dta', os.path.join(d, 'out.dta'))
rc, log = run(['-x', '14:out.dta', '14', src], d)
check('link: refused', (rc, 'Cannot open output file' in log), (1, True))
check('link: kept', (os.readlink(os.path.join(d, 'out.dta')), contents(d)['real.dta'], sorted(os.listdir(d))),
      ('real.dta', b'precious\n', ['out.dta', 'real.dta']))

# /dev/null and a FIFO are written in place: nothing is made beside them.
rc, log = run(['-x', '14:/dev/null', '14', src], tmp)
check('/dev/null: written', (rc, 'wrote %d' % N in log, stat.S_ISCHR(os.stat('/dev/null').st_mode)), (0, True, True))
d = os.path.join(tmp, 'fifo')
os.makedirs(d)
fifo = os.path.join(d, 'out.csv')
os.mkfifo(fifo)
got = []
reader = threading.Thread(target=lambda: got.append(open(fifo, 'rb').read()))
reader.start()
rc, log = run(['-x', '18:out.csv', '14', src], d)
reader.join(timeout=30)
check('FIFO: written', (rc, 'wrote %d' % N in log), (0, True))
check('FIFO: the reader got every record', len(got[0].splitlines()) if got else None, N + 1)
check('FIFO: nothing beside it', (sorted(os.listdir(d)), stat.S_ISFIFO(os.lstat(fifo).st_mode)), (['out.csv'], True))

shutil.rmtree(tmp, ignore_errors=True)
for f in failures[:40]:
    print(f)
sys.exit(1 if failures else 0)
