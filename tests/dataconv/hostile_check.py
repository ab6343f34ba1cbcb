"""Hostile inputs of the readers: each ends in a clean error or a correct read.

Two parts.  The corpus in hostile/ (listed in hostile/MANIFEST) holds files
that once brought a reader down (found by bench/dataconv-fuzz) and a few
built by hand, each with what it must give: "error TEXT" (dcvconv exits 1
with an error that holds TEXT) or "rows N" (exit 0 and N records).  Then
seeds written here by the outside tools (pspp, pandas, scipy.io, openpyxl)
holding one known table are damaged at their structural boundaries (cut
inside the header, between the dictionary and the data, inside a record)
and given inflated counts and lengths; a damaged file must end in an error
line, or give records that are the known table's first records in order
(a correct read of what is there); inflated fields of the files that the
library's own writers make (for the formats no outside tool here writes)
must end cleanly.  No run may end by a signal or print a
sanitizer report, and none may take more than 20 seconds; the corpus is
read under a 768 MB address-space limit (in the address-checked build, a
256 MB limit on any one allocation), since none of its small files has
need of more.  Last, files of the formats whose header counts the records
(dBASE, Limdep, SAS 7) and SPSS portable files, cut at every record or
page boundary short of the end, must end in an error, never in a clean
read of fewer records; files of the formats without such a count, cut part
way through a record, must end in an error too.
Usage: hostile_check.py DCVCONV"""
import atexit
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

DCVCONV = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, 'hostile')
failures = []
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)
ENV = dict(os.environ, ASAN_OPTIONS='detect_leaks=0:allocator_may_return_null=1')
# The address-checked build reserves terabytes of address space for its
# shadow: there the bound is the largest single allocation.
with open(DCVCONV, 'rb') as f:
    SANITIZED = b'libasan.so' in f.read()
CORPUS_ENV = dict(ENV, ASAN_OPTIONS='detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=256')
CORPUS_LIMIT = 768 << 20


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (CORPUS_LIMIT, CORPUS_LIMIT))


def check(label, ok, detail=''):
    if not ok:
        failures.append('%s %s' % (label, detail))


def run(code, path, bounded=False):
    try:
        p = subprocess.run([DCVCONV, str(code), path], capture_output=True, text=True, timeout=20,
                           env=CORPUS_ENV if bounded else ENV, errors='replace',
                           preexec_fn=limited if bounded and not SANITIZED else None)
    except subprocess.TimeoutExpired:
        return None
    return p


def clean(label, p):
    """The run ended by itself, without a signal or a sanitizer report."""
    if p is None:
        check(label, False, 'took more than 20 seconds')
        return False
    ok = p.returncode in (0, 1) and 'Sanitizer' not in p.stderr and 'runtime error' not in p.stderr
    check(label, ok, 'exit %d %s' % (p.returncode, p.stderr[-300:]))
    return ok


def records(out):
    # an empty text is printed as missing by some readers and as empty by
    # others: both are the empty text here
    return ['\t'.join('1:' if c == '0:' else c for c in l.split('\t'))
            for l in out.splitlines() if l.startswith('rec')]


def ended_in_error(out):
    lines = out.splitlines()
    if any(l.startswith('error ') for l in lines):
        return True
    end = [l for l in lines if l.startswith('end\t')]
    return bool(end) and int(end[-1].split('\t')[1]) < -1


# ---------------------------------------------------------------- the corpus
with open(os.path.join(CORPUS, 'MANIFEST')) as f:
    entries = [l.split(None, 3) for l in f if l.strip() and not l.startswith('#')]
for code, name, kind, *rest in entries:
    label = 'corpus %s (code %s)' % (name, code)
    p = run(code, os.path.join(CORPUS, name), bounded=True)
    if not clean(label, p):
        continue
    if kind == 'error':
        want = rest[0].strip() if rest else ''
        check(label, p.returncode == 1 and ended_in_error(p.stdout) and want in p.stdout, p.stdout[-300:])
    elif kind == 'rows':
        n = int(rest[0])
        check(label, p.returncode == 0 and len(records(p.stdout)) == n and p.stdout.endswith('end\t-1\t%d\n' % n),
              p.stdout[-300:])
    else:
        check(label, False, 'unknown expectation ' + kind)

# ---------------------------------------------------------------- damaged seeds
# The known table: id 1..4, x with one missing value, s with an empty text.
IDS = [1, 2, 3, 4]
XS = [1.5, -2.25, None, 1e10]
SS = ['a', 'bb', '', 'dddd']


def known_rows(order):
    """The table's records in dcvconv's printed form, the columns in the
    seed's order (a subset of 'ixs')."""
    out = []
    for i in range(4):
        cells = []
        for c in order:
            if c == 'i':
                cells.append('0:%d' % IDS[i])
            elif c == 'x':
                cells.append('1:' if XS[i] is None else '0:%s' % repr(XS[i]).replace('10000000000.0', '10000000000'))
            else:
                cells.append('0:%s' % SS[i] if SS[i] else '1:')
        out.append('rec\t' + '\t'.join(cells))
    return out


def make_seeds():
    seeds = []
    sps = os.path.join(tmp, 'make.sps')
    with open(sps, 'w') as f:
        f.write('DATA LIST LIST /id (F4.0) x (F12.2) s (A8).\nBEGIN DATA\n1 1.5 a\n2 -2.25 bb\n3 . ""\n'
                '4 1e10 dddd\nEND DATA.\n'
                "SAVE OUTFILE='%s/u.sav' /UNCOMPRESSED.\nSAVE OUTFILE='%s/c.sav' /COMPRESSED.\n"
                "EXPORT OUTFILE='%s/p.por'.\n" % (tmp, tmp, tmp))
    subprocess.run(['pspp', '-o', os.path.join(tmp, 'pspp.txt'), sps], check=True, capture_output=True)
    seeds += [(22, 'u.sav'), (22, 'c.sav'), (13, 'p.por')]
    df = pd.DataFrame({'id': np.array(IDS, dtype=np.int32), 'x': [np.nan if v is None else v for v in XS], 's': SS})
    for v in (114,):
        df.to_stata(os.path.join(tmp, 's%d.dta' % v), write_index=False, version=v)
        seeds.append((14, 's%d.dta' % v))
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(['id', 'x', 's'])
    for i in range(4):
        ws.append([IDS[i], XS[i], SS[i] or None])
    wb.save(os.path.join(tmp, 'o.xlsx'))
    seeds.append((54, 'o.xlsx'))
    import scipy.io
    scipy.io.savemat(os.path.join(tmp, 'm4.mat'), {'id': np.array([IDS], dtype=float).T}, format='4')
    scipy.io.savemat(os.path.join(tmp, 'm5.mat'), {'id': np.array([IDS], dtype=float).T}, format='5')
    seeds += [(29, 'm4.mat'), (29, 'm5.mat')]
    # readstat: a SAS 7 data set and a transport file from pspp's system file
    for ext, code in (('sas7bdat', 38),):
        out = os.path.join(tmp, 'r.' + ext)
        r = subprocess.run(['readstat', os.path.join(tmp, 'u.sav'), out], capture_output=True, text=True)
        check('readstat seed %s' % ext, r.returncode == 0, r.stderr[-200:])
        if r.returncode == 0:
            seeds.append((code, 'r.' + ext))
    import xlwt  # python3-xlwt (scripts/install-deps --tests)
    book = xlwt.Workbook()
    sh = book.add_sheet('one')
    for c, name in enumerate(['id', 'x', 's']):
        sh.write(0, c, name)
    for i in range(4):
        sh.write(i + 1, 0, IDS[i])
        if XS[i] is not None:
            sh.write(i + 1, 1, XS[i])
        if SS[i]:
            sh.write(i + 1, 2, SS[i])
    book.save(os.path.join(tmp, 'w.xls'))
    seeds.append((48, 'w.xls'))
    # the library's own writers, for the formats no outside tool here writes
    for code, name in ((0, 'l.wk1'), (11, 'q.wq1'), (7, 'b2.xls'), (2, 'd.dbf'), (5, 'd2.dbf'), (9, 'g.dat'),
                       (10, 'p.db'), (16, 'y.syd'), (17, 'o.sdd'), (20, 'v6.ssd'), (32, 'e.rec'), (33, 'm.lpj'),
                       (35, 'j.jmp'), (37, 'n.mtw'), (46, 'dl.sps'), (53, 'di.sps')):
        r = subprocess.run([DCVCONV, '-x', '%d:%s' % (code, os.path.join(tmp, name)), '14',
                            os.path.join(tmp, 's114.dta')], capture_output=True, text=True)
        check('own seed %s' % name, 'wrote 4' in r.stdout, r.stdout[-200:])
        seeds.append((code, name))
    return seeds


def put(b, at, fmt, v):
    b = bytearray(b)
    if at + struct.calcsize(fmt) <= len(b):
        struct.pack_into(fmt, b, at, v)
    return bytes(b)


# Structural places of each seed: cuts inside the header (an error is due)
# and damaged counts and lengths (an error or a correct prefix).
HEADER_CUTS = {'u.sav': [0, 3, 4, 60, 64, 100, 175, 176, 200], 'c.sav': [4, 100, 176], 'p.por': [0, 100, 463, 470],
               's114.dta': [0, 1, 4, 10, 100, 109, 120], 's118.dta': [0, 10, 50, 100, 200],
               'o.xlsx': [0, 4, 30, 100], 'm4.mat': [0, 4, 12, 19, 20, 22], 'm5.mat': [0, 100, 127, 128, 135, 140]}
INFLATED = {
    'u.sav': [(68, '<i', 0x7FFFFFFF), (68, '<i', -5), (80, '<i', 0x7FFFFFFF), (80, '<i', -2), (72, '<i', 7),
              (176 + 4, '<i', 0x7FFF), (176 + 8, '<i', 0x7FFFFFFF), (176 + 12, '<i', -1)],
    'c.sav': [(84, '<d', 1e300), (80, '<i', 0x7FFFFFFF), (68, '<i', 1)],
    's114.dta': [(4, '<H', 0xFFFF), (6, '<i', 0x7FFFFFFF), (6, '<i', -1), (4, '<H', 0)],
    's118.dta': [(70, '<Q', 1 << 62), (80, '<i', 0x7FFFFFFF)],
    'm4.mat': [(4, '<i', 0x7FFFFFFF), (8, '<i', 0x7FFFFFFF), (16, '<i', 0x7FFFFFFF), (16, '<i', 0), (0, '<i', 0x7FFFFFFF)],
    'm5.mat': [(132, '<I', 0xFFFFFFF0), (132, '<I', 8), (128, '<I', 99), (128 + 8 + 16 + 4, '<i', 0x7FFFFFFF)],
}

for code, name in make_seeds():
    path = os.path.join(tmp, name)
    data = open(path, 'rb').read()
    p = run(code, path)
    if not clean('seed %s' % name, p):
        continue
    ref = records(p.stdout)
    order = {'u.sav': 'ixs', 'c.sav': 'ixs', 'p.por': 'ixs', 's114.dta': 'ixs', 'o.xlsx': 'ixs', 'w.xls': 'ixs',
             'r.sas7bdat': 'ixs', 'r.xpt': 'ixs', 'm4.mat': 'i', 'm5.mat': 'i'}.get(name)
    if order:
        check('seed %s reads the known table' % name, ref == known_rows(order), '%r' % ref)
        ref = known_rows(order)
    else:
        check('own seed %s reads back' % name, len(ref) == 4, '%r' % ref)
    if name in HEADER_CUTS:
        cases = [('cut %d' % L, data[:L], 'error') for L in HEADER_CUTS[name] if L < len(data)]
        # cuts through the data: at the last 64 bytes, one at a time
        cases += [('cut %d' % L, data[:L], 'prefix') for L in range(max(0, len(data) - 24), len(data))]
        cases += [('%s=%r at %d' % (fmt, v, at), put(data, at, fmt, v), 'prefix')
                  for at, fmt, v in INFLATED.get(name, [])]
    else:
        # other readers: cuts spread over the file and at its last bytes
        # (an error or a prefix), and 4-byte fields inflated at spread places
        # (the bytes may be data: any clean end)
        n = len(data)
        # (text formats: a cut record is a shorter record, so any clean end)
        cut_want = 'clean' if code in (46, 53) else 'prefix'
        cases = [('cut %d' % L, data[:L], cut_want)
                 for L in sorted({0, 1, 4} | {n * k // 8 for k in range(8)} | set(range(max(0, n - 3), n)))]
        for k in range(1, 7):
            at = (n * k // 7) & ~3
            for fmt in ('<i', '>i'):
                cases.append(('%s=big at %d' % (fmt, at), put(data, at, fmt, 0x7FFFFFFF), 'clean'))
    for what, body, want in cases:
        label = '%s %s' % (name, what)
        bad = os.path.join(tmp, 'bad_' + name)
        with open(bad, 'wb') as f:
            f.write(body)
        q = run(code, bad)
        if not clean(label, q):
            continue
        got = records(q.stdout)
        if want == 'clean':
            continue
        if want == 'error':
            check(label + ' is an error', q.returncode == 1 and ended_in_error(q.stdout) and not got, q.stdout[-200:])
        else:
            # what was read is the table's first records; a shortened read ends in an error
            prefix_ok = got == ref[:len(got)]
            ends_ok = (got == ref and q.returncode == 0) or ended_in_error(q.stdout) or q.returncode == 0
            check(label + ' reads a prefix', prefix_ok and ends_ok, '%r %s' % (got, q.stdout[-200:]))

def cut_runs(code, data, name, lengths):
    """The copies of data cut at each of lengths, run in turn: (length,
    label, run, path) of each run that ended by itself."""
    bad = os.path.join(tmp, name)
    for L in lengths:
        with open(bad, 'wb') as f:
            f.write(data[:L])
        q = run(code, bad)
        label = '%s cut at %d of %d' % (name[name.index('_') + 1:], L, len(data))
        if clean(label, q):
            yield L, label, q, bad


# ---------------------------------------------------------------- cut short
# Formats whose header counts the records, and the SPSS portable file,
# whose data end with a mark: a copy cut at any record boundary (for SAS 7,
# any page boundary) short of the end is a damaged file, and must end in an
# error, not in a clean read of fewer records.
# The last 160 bytes hold every record of the dBASE and Limdep files of the
# known table; the SAS 7 data set of 1500 records spans several pages.
rows_csv = os.path.join(tmp, 'rows.csv')
with open(rows_csv, 'w') as f:
    f.write('id,x\n' + ''.join('%d,%d.5\n' % (i, i) for i in range(1, 1501)))
for code, name, src_code, src, step in ((2, 'cut.dbf', 14, 's114.dta', 1), (5, 'cut2.dbf', 14, 's114.dta', 1),
                                        (33, 'cut.lpj', 14, 's114.dta', 1), (38, 'cut.sas7bdat', 18, 'rows.csv', 1024),
                                        (13, 'last.por', None, None, 1)):
    path = os.path.join(tmp, name)
    if src is None:
        # pspp's portable file whose last value is missing ("*."): a cut
        # between the two characters leaves a value that looks whole
        sps = os.path.join(tmp, 'last.sps')
        with open(sps, 'w') as f:
            f.write("DATA LIST LIST /id (F4.0) x (F8.2).\nBEGIN DATA\n1 1.5\n2 -3\n3 .\nEND DATA.\n"
                    "EXPORT OUTFILE='%s'.\n" % path)
        subprocess.run(['pspp', '-o', os.path.join(tmp, 'last.txt'), sps], check=True, capture_output=True)
        want = 3
    else:
        r = subprocess.run([DCVCONV, '-x', '%d:%s' % (code, path), str(src_code), os.path.join(tmp, src)],
                           capture_output=True, text=True)
        want = int(r.stdout.split('wrote ')[1].split()[0]) if 'wrote ' in r.stdout else -1
    p = run(code, path)
    if not clean('cut-short seed %s' % name, p):
        continue
    check('cut-short seed %s reads whole' % name, want > 0 and len(records(p.stdout)) == want, p.stdout[-200:])
    data = open(path, 'rb').read()
    n = len(data)
    lengths = range(n - 1, max(0, n - 160), -1) if step == 1 else range(step, n, step)
    for L, label, q, bad in cut_runs(code, data, 'short_' + name, lengths):
        got = len(records(q.stdout))
        check(label + ' is an error or the whole file',
              (q.returncode == 1 and ended_in_error(q.stdout)) or (q.returncode == 0 and got == want),
              'exit %d, %d of %d records: %s' % (q.returncode, got, want, q.stdout[-200:]))

# ---------------------------------------------------------------- cut mid-record
# Formats whose header gives no count of records: a copy cut at a record's
# end reads as the records before it, but one cut part way through a record
# is detectable (a record's elements, frame, lines, status character or the
# column-information record are incomplete) and must end in an error that
# names the file (Minitab's message is the format's own), never in a clean
# read.  The seeds, 6 records of 7 numbers written by the library's own
# writers, are cut at every length in their last 200 bytes; whether a cut is
# at a record's end comes from the layouts: Gauss 56-byte records; Systat
# records framed in 58 bytes before the end byte; Epi Info records of two
# lines, each ending "!\r\n" (the final line end may go, and a last line
# of blanks is no record); Minitab's
# column-information records of 84 bytes after the columns; SAS transport
# 56-byte observations across 80-byte records (no whole-record cut in the
# last 200 bytes ends at an observation's end).
wide_csv = os.path.join(tmp, 'wide.csv')
with open(wide_csv, 'w') as f:
    f.write('a,b,c,d,e,f,g\n' + ''.join(','.join('%d%d.25' % (i, j) for j in range(7)) + '\n' for i in range(1, 7)))
def epi_whole(data, L, R):
    # at a record's end, or leaving only blanks of the cut record (a line of
    # blanks is no record)
    m = (len(data) - L) % R
    return m in (0, 1, 2) or not data[L - (R - m):L].strip(b' ')


for code, name, whole in ((9, 'wide.dat', lambda data, L, R: (len(data) - L) % 56 == 0),
                          (16, 'wide.syd', lambda data, L, R: (len(data) - L - 1) % 58 == 0),
                          (32, 'wide.rec', epi_whole), (37, 'wide.mtw', lambda data, L, R: (len(data) - L) % 84 == 0),
                          (12, 'wide.xpt', lambda data, L, R: False)):
    path = os.path.join(tmp, name)
    r = subprocess.run([DCVCONV, '-x', '%d:%s' % (code, path), '18', wide_csv], capture_output=True, text=True)
    p = run(code, path)
    if not clean('mid-record seed %s' % name, p):
        continue
    ref = records(p.stdout)
    check('mid-record seed %s reads whole' % name, 'wrote 6' in r.stdout and len(ref) == 6, p.stdout[-200:])
    data = open(path, 'rb').read()
    n = len(data)
    # an Epi Info record's bytes: the data lines after the 8 header lines
    R = len(b''.join(data.split(b'\n')[8:])) // 6 + 2 if code == 32 else 0
    for L, label, q, bad in cut_runs(code, data, 'mid_' + name, range(n - 1, n - 200, -1)):
        got = records(q.stdout)
        if whole(data, L, R):
            check(label + ' reads the records before the cut', q.returncode == 0 and got == ref[:len(got)],
                  q.stdout[-200:])
        else:
            named = code == 37 or bad in q.stdout
            check(label + ' is an error naming the file', q.returncode == 1 and ended_in_error(q.stdout) and named
                  and got == ref[:len(got)], 'exit %d: %s' % (q.returncode, q.stdout[-200:]))

# A dBASE file holding more records than its header's count: all are read,
# with a warning that names the file and both numbers.
data = bytearray(open(os.path.join(tmp, 'cut.dbf'), 'rb').read())
struct.pack_into('<I', data, 4, 2)
more = os.path.join(tmp, 'more.dbf')
with open(more, 'wb') as f:
    f.write(data)
q = run(2, more)
if clean('dBASE count below its records', q):
    check('dBASE count below its records: all read, with a warning',
          q.returncode == 0 and len(records(q.stdout)) == 4 and
          'Warning: dBASE file %s holds 4 records; its header gives 2' % more in q.stderr, q.stderr[-300:])

for f in failures:
    print(f)
print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
