"""Limdep data files (code 33): our files round-trip numbers, dates and
missing values (text columns are dropped) and hold the header layout with
its capacities; files built here by the layout, in either byte order, read
with their values; the header's case count ends the data.
Usage: limdep_check.py DCVCONV"""
import atexit
import shutil
import os
import struct
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = sys.argv[1]
failures = []
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(path, code='33'):
    out = subprocess.run([DCVCONV, code, path], capture_output=True, text=True)
    dic, rows, end = [], [], None
    for line in out.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            dic.append(f[2])
        elif f[0] == 'rec':
            rows.append([tuple(c.split(':', 1)) for c in f[1:]])
        elif f[0] == 'end' or line.startswith('error'):
            end = line.split()
    return dic, rows, end


def convert(frame, name):
    src = os.path.join(tmp, name + '.csv')
    frame.to_csv(src, index=False)
    out = os.path.join(tmp, name + '.lpj')
    r = subprocess.run([DCVCONV, '-x', '33:' + out, '18', src], capture_output=True, text=True)
    check('write ' + name, 'error' in r.stdout, False)
    return src, out


SCALARS = b'SSQRD RSQRD S SUMSQDEV RHO DEGFRDM SY YBAR KREG NREG LOGL LMDA THETA EXITCODE'.split()


def limdep(names, rows, e='<', cases=None):
    """A file by the layout, in byte order e."""
    n, v = len(rows), len(names)
    i = lambda *x: struct.pack(e + '%di' % len(x), *x)
    d = lambda *x: struct.pack(e + '%dd' % len(x), *x)
    k = 200000
    while k // ((v + 10) * max(n, 1)) < 1:
        k += 25000
    r = k // max(n, 1)
    b = i(-61, n, r, k, n, 14) + d(12345678.0)
    b += b''.join(s.ljust(8) + d(0) for s in SCALARS)
    b += i(-4, 1, 1, 1, 151, 1, 1, 22651, 1, 1, 26651, 1, 1) + d(0, 0, 0, 0) + b'SIGMA'.ljust(8) + i(*[0] * 196)
    b += (d(0) + i(0)) * 7 + i(*[0] * 222) + i(n, v, n if cases is None else cases, v, r, 0, 1)
    b += i(800, 0) + bytes(129) + i(800, 0) + b''.join(x.ljust(8) for x in names) + i(3500)
    b += i(*[0x3FFFFFFF] * (n // 30 + 2)) + b''.join(d(*row) for row in rows)
    return b


def write(name, data):
    p = os.path.join(tmp, name)
    with open(p, 'wb') as f:
        f.write(data)
    return p


# ------------------------------------------------------------ our files
frame = pd.DataFrame({'num': [1.5, None, -2e10], 'txt': ['a', 'b', 'c'], '2nd': [None, None, None],
                      'when': ['01/15/2024', '03/01/2000', '']})
src, out = convert(frame, 'mix')
dic, rows, end = run(out)
check('names, text dropped', dic, ['NUM', '_2ND', 'WHEN'])
sdic, srows, _ = run(src, '18')
check('round trip', rows, [[r[0], ('1', ''), r[3]] for r in srows])
data = open(out, 'rb').read()
check('our bytes are the layout', data == limdep([b'NUM', b'_2ND', b'WHEN'],
      [[float(c[1]) if c[0] == '0' else -999.0 for c in (r[0], r[2], r[3])] for r in srows]), True)

# capacities: (variables, rows) -> (cell capacity K, row capacity R)
for nv, n, want in ((10, 1000, (200000, 200)), (1, 1, (200000, 200000)), (90, 2300, (250000, 108))):
    _, out = convert(pd.DataFrame({'v%d' % j: [float(x) for x in range(n)] for j in range(nv)}), 'cap%d' % nv)
    data = open(out, 'rb').read()
    check('capacities %d x %d' % (nv, n), struct.unpack('<ii', data[8:16])[::-1], want)
check('1000 rows read', len(run(os.path.join(tmp, 'cap10.lpj'))[1]), 1000)
zero = os.path.join(tmp, 'zero.lpj')
subprocess.run([DCVCONV, '-w', 'num > 1e99', '-x', '33:' + zero, '18', src], capture_output=True)
check('zero cases written', run(zero), (['NUM', '_2ND', 'WHEN'], [], ['end', '-1', '0']))
check('zero cases', run(write('empty.lpj', limdep([b'A'], [])))[1:], ([], ['end', '-1', '0']))

# ------------------------------------------------------------ files built by the layout
ROWS = [[1.0, 2.5], [-999.0, -999.0], [3.0, -999.0]]
WANT = [[('0', '1'), ('0', '2.5')], [('1', ''), ('1', '')], [('0', '3'), ('1', '')]]
for label, body, want in (('little-endian', limdep([b'A', b'B'], ROWS), WANT),
                          ('big-endian', limdep([b'A', b'B'], ROWS, '>'), WANT),
                          ('case count ends the data', limdep([b'A', b'B'], ROWS, cases=1), WANT[:1])):
    dic, rows, end = run(write('f.lpj', body))
    check(label, (dic, rows), (['A', 'B'], want))
bad = bytearray(limdep([b'A'], [[1.0]]))
bad[20:24] = struct.pack('<i', 20000)
check('count over 10000 refused', run(write('bad.lpj', bytes(bad)))[2][0], 'error')
check('not -61 refused', run(write('bad.lpj', bytes(4) + bytes(2300)))[2][0], 'error')

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
