"""Paradox tables (code 10): ours round-trip numbers, text, dates, times and
missing values and hold the header and block layout; tables built here by
the layout read with their values (every field type, memo fields left out);
damaged and protected tables are refused.  Usage: paradox_check.py DCVCONV"""
import atexit
import shutil
import datetime
import os
import resource
import signal
import struct
import subprocess
import sys
import tempfile

DCVCONV = sys.argv[1]
failures = []
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)
DAY0 = datetime.date(1899, 12, 30)


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(path, code='10'):
    out = subprocess.run([DCVCONV, code, path], capture_output=True, text=True)
    dic, rows, end = [], [], None
    for line in out.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            dic.append((f[2], int(f[3])))
        elif f[0] == 'rec':
            rows.append([tuple(c.split(':', 1)) for c in f[1:]])
        elif f[0] == 'end' or line.startswith('error'):
            end = line
    return dic, rows, end


def write(name, data):
    p = os.path.join(tmp, name)
    with open(p, 'wb') as f:
        f.write(data)
    return p


def convert(csv, out, code='18'):
    src = write('src.csv', csv.encode())
    return subprocess.run([DCVCONV, '-x', '10:' + out, code, src], capture_output=True, text=True).stdout


# value encodings: big-endian with the top bit inverted; doubles inverted when negative
def short(v): return bytes([((v >> 8) & 0xFF) ^ 0x80, v & 0xFF])
def long_(v): b = struct.pack('>i', v); return bytes([b[0] ^ 0x80]) + b[1:]
def num(v):
    b = struct.pack('>d', v)
    return bytes(x ^ 0xFF for x in b) if b[0] & 0x80 else bytes([b[0] | 0x80]) + b[1:]
def ordinal(y, m, d): return datetime.date(y, m, d).toordinal()  # 0001-01-01 is day 1
def bcd(text):
    """17 bytes: sign and decimals, then 32 digits, inverted when negative."""
    neg = text.startswith('-')
    whole, _, frac = text.lstrip('-').partition('.')
    digits = whole.rjust(32 - len(frac), '0') + frac
    if neg:
        digits = ''.join('%x' % (15 - int(c)) for c in digits)
    return bytes([(0 if neg else 0x80) | len(frac)]) + bytes.fromhex(digits)


def table(fields, records, n_records=None, version=12, protect=0, block_kb=2, blocks=None):
    """A table by the layout: fields are (type, size, name); records are bytes."""
    recsize = sum(17 if t == 23 else 10 if t == 13 else s for t, s, _ in fields)
    n = len(fields)
    head = bytearray(2048)
    struct.pack_into('<HHBBi', head, 0, recsize, 2048, 2, block_kb, len(records) if n_records is None else n_records)
    struct.pack_into('<H', head, 33, n)
    head[57] = version
    struct.pack_into('<i', head, 92, protect)
    for k, (t, s, _) in enumerate(fields):
        head[120 + 2 * k:122 + 2 * k] = bytes([t, s])
    at = 124 + 6 * n + (261 if version >= 12 else 79)
    for _, _, name in fields:
        head[at:at + len(name) + 1] = name + b'\0'
        at += len(name) + 1
    size = block_kb * 1024
    per = (size - 6) // recsize
    body = b''
    groups = blocks if blocks is not None else [records[i:i + per] for i in range(0, max(len(records), 1), per)]
    for k, group in enumerate(groups):
        blk = struct.pack('<HHh', 0, k, (len(group) - 1) * recsize) + b''.join(group)
        body += blk.ljust(size, b'\0')
    return bytes(head) + body


def day(y, m, d): return str((datetime.date(y, m, d) - DAY0).days)


# ------------------------------------------------------------ every field type
FIELDS = [(1, 6, b'name'), (3, 2, b'sh'), (4, 4, b'lg'), (6, 8, b'money'), (2, 4, b'when'), (9, 1, b'ok'),
          (12, 10, b'memo'), (20, 4, b'at'), (21, 8, b'stamp'), (22, 4, b'auto'), (23, 17, b'dec'), (5, 8, b'n')]
ms = ((13 * 60 + 45) * 60 + 30) * 1000 + 500
stamp = float((ordinal(2024, 1, 15) * 86400 + 12 * 3600) * 1000)
rec1 = (b'abc'.ljust(6, b'\0') + short(-1) + long_(-70000) + num(-2.5) + long_(ordinal(2000, 3, 1)) + b'\x81' +
        b'M' * 10 + long_(ms) + bytes([struct.pack('>d', stamp)[0] | 0x80]) + struct.pack('>d', stamp)[1:] +
        long_(7) + bcd('-123.45') + num(1e300))
rec2 = bytes(6) + short(0) + bytes(4) + bytes(8) + bytes(4) + b'\x82' + bytes(10) + bytes(4) + bytes(8) + bytes(4) + \
    bcd('42') + num(0.0)
rec3 = bytes(len(rec1))
dic, rows, end = run(write('all.db', table(FIELDS, [rec1, rec2, rec3])))
check('types: memo left out', [d[0] for d in dic], ['name', 'sh', 'lg', 'money', 'when', 'ok', 'at', 'stamp', 'auto', 'dec', 'n'])
check('types: transfer types', [d[1] for d in dic], [2, 1, 1, 1, 4, 1, 8, 16, 1, 1, 1])
stamp_day = (datetime.datetime(2024, 1, 15, 12) - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
got_time = float(rows[0][6][1])
check('time of day', abs(got_time - ms / 86400000) < 1e-7, True)
check('timestamp', abs(float(rows[0][7][1]) - stamp_day) < 1e-7, True)
rows[0][6] = rows[0][7] = None
check('records', rows, [
    [('0', 'abc'), ('0', '-1'), ('0', '-70000'), ('0', '-2.5'), ('0', day(2000, 3, 1)), ('0', '1'), None, None,
     ('0', '7'), ('0', '-123.45'), ('0', '1.0000000000000001e+300')],
    [('1', ''), ('0', '0'), ('1', ''), ('1', ''), ('1', ''), ('0', '3'), ('1', ''), ('1', ''), ('1', ''), ('0', '42'),
     ('0', '0')],
    [('1', '')] * 11])
check('end of table', end, 'end\t-1\t3')

# ------------------------------------------------------------ refusals
cases = (
    ('password', table(FIELDS[:2], [rec1[:8]], protect=1), 'Paradox table is password protected'),
    ('file type', table(FIELDS[:1], [b'a' * 6])[:4] + b'\x05' + table(FIELDS[:1], [b'a' * 6])[5:],
     'Paradox file (%s) could not be opened. Only existed .db can be processed'),
    ('unknown type', table([(7, 4, b'x')], [bytes(4)]), 'Unsupported variable type'),
    ('cut short', table(FIELDS, [rec1])[:500], 'Paradox file (%s) could not be opened. Only existed .db can be processed'),
)
for label, data, msg in cases:
    p = write('bad.db', data)
    check('refused: ' + label, run(p)[2], 'error dict -1 ' + (msg % p if '%s' in msg else msg + ' (file: %s)' % p))
# more records in the header than the blocks hold: an error, not a read past the end
dic, rows, end = run(write('short.db', table(FIELDS[:1], [b'a' * 6, b'b' * 6], n_records=5)))
check('header counts too many records', (len(rows), end), (2, 'end\t-2\t2\tError during reading records from Paradox table '))
# records are taken from blocks in file order, an empty block passed over
dic, rows, end = run(write('gap.db', table(FIELDS[:1], [], n_records=2, blocks=[[b'a' * 6], [], [b'b' * 6]])))
check('empty block passed over', rows, [[('0', 'aaaaaa')], [('0', 'bbbbbb')]])

# ------------------------------------------------------------ ours
out = os.path.join(tmp, 'my-table.db')
r = convert('num,txt,when,n2,tm,A-B\n1.5,abc,01/15/2024,-1,13:45:30,1\n,hello world,,0,,2\n-2.5,x,03/01/2000,,01:02:03,3\n', out)
check('write', r.splitlines()[-1], 'wrote 3')
data = open(out, 'rb').read()
recsize, hsize = struct.unpack('<HH', data[:4])
nrec, = struct.unpack('<I', data[6:10])
check('header', (hsize, data[4], data[5], nrec, data[57], struct.unpack('<H', data[33:35])[0]), (2048, 2, 16, 3, 12, 6))
check('blocks in use', struct.unpack('<HHHH', data[10:18]), (1, 1, 1, 1))
check('file is header and one block', len(data), 2048 + 16384)
n = 6
check('table name', data[124 + 6 * n:124 + 6 * n + 9], b'my_table\0')
names = data[124 + 6 * n + 261:].split(b'\0')[:6]
check('field names', names, [b'num', b'txt', b'when', b'n2', b'tm', b'A_B'])
types = [data[120 + 2 * k] for k in range(n)]
check('field types', types, [6, 1, 2, 3, 20, 3])
blk = data[2048:]
check('block head', struct.unpack('<HHh', blk[:6]), (0, 0, 2 * recsize))
offs = [0, 8, 8 + 11, 8 + 11 + 4]
check('short -1 stored 7F FF, 0 as 80 00', (blk[6 + offs[3]:6 + offs[3] + 2], blk[6 + recsize + offs[3]:6 + recsize + offs[3] + 2]),
      (b'\x7f\xff', b'\x80\x00'))
check('-2.5 stored inverted', blk[6 + 2 * recsize:6 + 2 * recsize + 8], bytes(x ^ 0xFF for x in struct.pack('>d', -2.5)))
check('2000-03-01 is day 730180', blk[6 + 2 * recsize + offs[2]:6 + 2 * recsize + offs[2] + 4], long_(730180))
dic, rows, end = run(out)
src = run(os.path.join(tmp, 'src.csv'), '18')
check('round trip', rows, src[1])
# zero records: a header with no block
out0 = os.path.join(tmp, 'zero.db')
subprocess.run([DCVCONV, '-w', 'num > 1e99', '-x', '10:' + out0, '18', os.path.join(tmp, 'src.csv')], capture_output=True)
data = open(out0, 'rb').read()
check('zero records', (len(data), struct.unpack('<IHHHH', data[6:18])), (2048, (0, 0, 0, 0, 0)))
check('zero records read', run(out0)[1:], ([], 'end\t-1\t0'))
# a 100-byte record: 163 records a block
rows100 = 'k,s\n' + ''.join('%d,%s\n' % (i, ('v%d' % i).ljust(98, 'x')) for i in range(200))
out100 = os.path.join(tmp, 'r100.db')
convert(rows100, out100)
data = open(out100, 'rb').read()
rs = struct.unpack('<H', data[:2])[0]
check('record size 100', rs, 100)
check('163 records in the first block', struct.unpack('<HHh', data[2048:2054]), (2, 0, 162 * 100))
check('37 in the last', struct.unpack('<HHh', data[2048 + 16384:2048 + 16390]), (0, 1, 36 * 100))
check('200 read back', len(run(out100)[1]), 200)
# a record above 16,378 bytes does not fit a block and is refused at open
wide = ','.join('s%d' % i for i in range(65)) + '\n' + ','.join('y' * 255 for _ in range(65)) + '\n'
check('record above 16378 bytes refused', convert(wide, os.path.join(tmp, 'wide.db')).splitlines()[-1],
      'error out Variable <Col65> was not added in to newly created DB file')
check('no file left', os.path.exists(os.path.join(tmp, 'wide.db')), False)

# ------------------------------------------------------------ write failures (a file-size limit of 4 KB)
def limited():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))


big = write('big.csv', ('n,s\n' + ''.join('%d,%s\n' % (i, 'x' * 50) for i in range(400))).encode())
for code, name in ((10, 'f.db'), (35, 'f.jmp'), (37, 'f.mtw'), (32, 'f.rec'), (34, 'f')):
    out = os.path.join(tmp, name)
    r = subprocess.run([DCVCONV, '-x', '%d:%s' % (code, out), '18', big], capture_output=True, text=True, preexec_fn=limited)
    last = r.stdout.splitlines()[-1]
    target = out + '.data' if code == 34 else out
    check('write failure reported (%d)' % code, (last.startswith('error'), 'Error writing' in last, os.path.exists(target)),
          (True, True, False))

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
