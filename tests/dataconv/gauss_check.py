"""Gauss data sets (code 9): our Gauss 96 file round-trips numbers, text,
dates and missing values and holds the header layout; hand-built files of the
three forms (a .dht header beside the data, Gauss 92 in the other byte order,
Gauss 96 with floats) read with their values.  Usage: gauss_check.py DCVCONV"""
import atexit
import ctypes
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


def run(path, code='9'):
    out = subprocess.run([DCVCONV, code, path], capture_output=True, text=True)
    dic, rows, end = [], [], None
    for line in out.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            dic.append((f[2], int(f[3])))
        elif f[0] == 'rec':
            rows.append([tuple(c.split(':', 1)) for c in f[1:]])
        elif f[0] == 'end' or line.startswith('error'):
            end = line.split()
    return dic, rows, end


def write(name, data):
    p = os.path.join(tmp, name)
    with open(p, 'wb') as f:
        f.write(data)
    return p


# ------------------------------------------------------------ our file
frame = pd.DataFrame({'num': [1.5, -2, None], 'txt': ['ab', 'xyz', 'q'], 'when': ['01/15/2024', '', '03/01/2000']})
src = os.path.join(tmp, 'src.csv')
frame.to_csv(src, index=False)
out = os.path.join(tmp, 'ours.dat')
r = subprocess.run([DCVCONV, '-x', '9:' + out, '18', src], capture_output=True, text=True)
check('write', 'error' in r.stdout, False)
data = open(out, 'rb').read()
DMISS = bytes([0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F])
check('header length of 3 variables', struct.unpack('<i', data[72:76])[0], 232)
check('rows at 80', struct.unpack('<i', data[80:84])[0], 3)
check('variables at 84', struct.unpack('<i', data[84:88])[0], 3)
check('magic and type', (struct.unpack('<I', data[28:32])[0], struct.unpack('<ii', data[44:52])), (0xABCDEF02, (1008, 8)))
check('kinds and fill', data[224:232], b'\1\0\1' + b'\0' * 5)
check('names', [data[128 + 32 * k:160 + 32 * k].rstrip(b'\0') for k in range(3)], [b'num', b'txt', b'when'])
rows = [data[232 + 24 * i:256 + 24 * i] for i in range(3)]
check('record bytes', [(r[:8], r[8:16], r[16:]) for r in rows],
      [(struct.pack('<d', 1.5), b'ab'.ljust(8, b'\0'), struct.pack('<d', 20240115000000)),
       (struct.pack('<d', -2), b'xyz'.ljust(8, b'\0'), DMISS),
       (DMISS, b'q'.ljust(8, b'\0'), struct.pack('<d', 20000301000000))])
dic, got, end = run(out)
check('read back names', dic, [('num', 1), ('txt', 2), ('when', 1)])
check('read back', got, [[('0', '1.5'), ('0', 'ab'), ('0', '20240115000000')],
                         [('0', '-2'), ('0', 'xyz'), ('1', '')],
                         [('1', ''), ('0', 'q'), ('0', '20000301000000')]])


# ------------------------------------------------------------ hand-built files
def g96(e, names, kinds, elements, etype, size, swapword=0):
    n = len(names)
    hlen = (128 + 33 * n + 7) // 8 * 8
    h = bytearray(128)
    for off, v in ((0, -1), (8, -1), (16, -1), (20, swapword), (32, 1), (40, 1), (44, etype), (48, size),
                   (60, 2), (64, 1), (72, hlen), (80, 0), (84, n)):
        h[off:off + 4] = struct.pack(e + 'i', v)
    h[28:32] = struct.pack(e + 'I', 0xABCDEF02)
    body = b''.join(x.ljust(32, b'\0') for x in names) + bytes(kinds)
    return bytes(h) + body.ljust(hlen - 128, b'\0') + elements


CASES = [
    # label, file bytes, extra .dht bytes, wanted rows
    ('gauss 96 floats', g96('<', [b'a', b'b'], [1, 1], struct.pack('<4f', 0.5, -1.25, 2, 0) +
                            bytes([0xF8, 0xFF, 0xFF, 0x7F]) + struct.pack('<f', 3), 1004, 4), None,
     [[('0', '0.5'), ('0', '-1.25')], [('0', '2'), ('0', '0')], [('1', ''), ('0', '3')]]),
    ('gauss 96 other order', g96('>', [b'a'], [1], struct.pack('>2d', 7.25, -1e10), 1008, 8, 1), None,
     [[('0', '7.25')], [('0', '-10000000000')]]),
    ('gauss 96 integers', g96('<', [b'a'], [1], struct.pack('<3h', -32768, -32767, 12), 12, 2), None,
     [[('1', '')], [('0', '-32767')], [('0', '12')]]),
    # Gauss 92 in the other byte order: its element size word reads 134217728 here
    ('gauss 92 swapped',
     struct.pack('>iI', 0, 0xEECACACA) + bytes(12) + struct.pack('>ii', 2, 2) + bytes(4) + struct.pack('>i', 8) +
     bytes(92) + b'x'.ljust(8, b'\0') + b's'.ljust(8, b'\0') + b'\1\0' + bytes(6) +
     struct.pack('>d', 2.5) + b'hi'.ljust(8, b'\0') + bytes([0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0]) + b'yo'.ljust(8, b'\0'),
     None, [[('0', '2.5'), ('0', 'hi')], [('1', ''), ('0', 'yo')]]),
    # a .dht header beside the data wins over what the data file begins with
    ('dht beside the data', struct.pack('<h', -1) + b'ok' + struct.pack('<h', -32768) + b'no',
     b'\xda\xda' + struct.pack('<ihhhh', 2, 2, 4, 0, 2) + bytes(114) + b'AGE     ' + b'nstr    ',
     [[('0', '-1'), ('0', 'ok')], [('1', ''), ('0', 'no')]]),
]
for label, body, dht, want in CASES:
    p = write('case.dat', body)
    if os.path.exists(p[:-4] + '.dht'):
        os.remove(p[:-4] + '.dht')
    if dht:
        write('case.dht', dht)
    got = run(p)[1]
    check(label, got, want)
check('dht names and types', run(os.path.join(tmp, 'case.dat'))[0], [('AGE', 1), ('nstr', 2)])
check('not a gauss file', run(write('bad.dat', bytes([1]) + bytes(127)))[2][0], 'error')

# The exported missing-value tests, called by name from the shared library:
# the two patterns of the format and other NaNs are missing; numbers, the
# largest double and float among them, are not.
lib = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(DCVCONV)), 'libdataconv.so'))
for label, raw, want in [('double pattern', bytes.fromhex('00000000ffffff7f'), 1),
                         ('double NaN', struct.pack('<d', float('nan')), 1),
                         ('double 1.0', struct.pack('<d', 1.0), 0),
                         ('double max', struct.pack('<d', 1.7976931348623157e308), 0),
                         ('double -max', struct.pack('<d', -1.7976931348623157e308), 0),
                         ('double -Inf', struct.pack('<d', float('-inf')), 0)]:
    check('chkgsdmiss ' + label, lib.chkgsdmiss(ctypes.c_char_p(raw)), want)
for label, raw, want in [('float pattern', bytes.fromhex('f8ffff7f'), 1),
                         ('float 2.5', struct.pack('<f', 2.5), 0),
                         ('float max', struct.pack('<f', 3.4028234663852886e38), 0),
                         ('float -max', struct.pack('<f', -3.4028234663852886e38), 0)]:
    check('chkgsfmiss ' + label, lib.chkgsfmiss(ctypes.c_char_p(raw)), want)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
