"""Systat data files (code 16): our framed files round-trip numbers, text,
dates, times and missing values and hold the record framing and name
records; unframed files in the other byte order, built here by the layout,
read to their first all-zero record.  Usage: systat_check.py DCVCONV"""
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


def run(path, code='16'):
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


def convert(frame, name):
    src = os.path.join(tmp, name + '.csv')
    frame.to_csv(src, index=False)
    out = os.path.join(tmp, name + '.syd')
    r = subprocess.run([DCVCONV, '-x', '16:' + out, '18', src], capture_output=True, text=True)
    check('write ' + name, 'error' in r.stdout, False)
    return out


def frame_record(data):
    """A record in blocks of 128 between length bytes (129 for a full block)."""
    out = b''
    if len(data) <= 128:
        return bytes([len(data)]) + data + bytes([len(data)])
    full = len(data) // 128 * 128
    for k in range(0, full, 128):
        out += b'\x81' + data[k:k + 128] + b'\x81'
    if full < len(data):
        r = len(data) - full
        out += bytes([r]) + data[full:] + bytes([r])
    return out


# ------------------------------------------------------------ our file
frame = pd.DataFrame({'1st': [1.5, None], 'txt': ['abc', ''], 'when': ['01/15/2024', '']})
out = convert(frame, 'mix')
data = open(out, 'rb').read()
head = b'K' + frame_record(struct.pack('<3h', 30, 0, 0)) + frame_record(b'$' * 72) + frame_record(
    struct.pack('<3h', 3, 1, 2)) + frame_record(b'    X1ST    ') + frame_record(b'     TXT$   ') + frame_record(
    b'    WHEN$   ')
check('header bytes', data[:len(head)], head)
rec1 = struct.pack('<d', 1.5) + b'ABC'.ljust(12) + b'20240115'.ljust(12)
rec2 = struct.pack('<d', -1e36) + b' ' * 24
check('records and end byte', data[len(head):], frame_record(rec1) + frame_record(rec2) + b'\x82')
dic, rows, end = run(out)
check('read back', (dic, rows), ([('X1ST', 1), ('TXT', 2), ('WHEN', 2)],
                                 [[('0', '1.5'), ('0', 'ABC'), ('0', '20240115')], [('1', ''), ('0', ''), ('0', '')]]))

# a time of day is written HH:MM:SS
out = convert(pd.DataFrame({'n': [1.0, 2.0], 't': ['13:45:30', '01:02:03']}), 'time')
check('time text', run(out)[1], [[('0', '1'), ('0', '13:45:30')], [('0', '2'), ('0', '01:02:03')]])

# framing of long records: (record length, blocks as (marker, length))
for n, nums, texts, want in ((300, 36, 1, [(129, 128), (129, 128), (44, 44)]),
                             (256, 32, 0, [(129, 128), (129, 128)])):
    cols = {'v%d' % k: [float(k), 1.0] for k in range(nums)}
    cols.update({'s%d' % k: ['x', 'y'] for k in range(texts)})
    out = convert(pd.DataFrame(cols), 'long%d' % n)
    data = open(out, 'rb').read()
    check('record length %d' % n, 8 * nums + 12 * texts, n)
    body = data[len(b'K') + 8 + 74 + 8 + 14 * (nums + texts):-1]
    body = body[:len(body) // 2]
    blocks, pos = [], 0
    while pos < len(body):
        m = body[pos]
        size = 128 if m == 129 else m
        blocks.append((m, size, body[pos + size + 1]))
        pos += size + 2
    check('blocks of %d bytes' % n, [(a, b) for a, b, _ in blocks], want)
    check('closing markers %d' % n, [c for _, _, c in blocks], [a for a, _ in want])
    check('read %d' % n, run(out)[1][1], [('0', '1')] * nums + [('0', 'Y')] * texts)

# ------------------------------------------------------------ unframed, other byte order
names = b'     A      ' + b'     B$     '
rows = struct.pack('>d', 2.5) + b'HELLO'.ljust(12) + struct.pack('>d', -1e36) + b'.'.ljust(12) + \
       struct.pack('>d', -1e35) + b'X'.ljust(12) + bytes(20) + struct.pack('>d', 7) + b'AFTER'.ljust(12)
body = b'\0' + bytes(67) + b'$' * 72 + struct.pack('>3i', 2, 1, 2) + names + rows
dic, rows, end = run(os.path.join(tmp, 'u.syd') if open(os.path.join(tmp, 'u.syd'), 'wb').write(body) else '')
check('unframed', (dic, rows), ([('A', 1), ('B', 2)], [[('0', '2.5'), ('0', 'HELLO')], [('1', ''), ('0', '')],
                                                       [('0', '%.17g' % -1e35), ('0', 'X')]]))

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
