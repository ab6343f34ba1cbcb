"""JMP data tables (code 35) and Minitab worksheets (code 37): ours
round-trip numbers, text, dates and missing values (Minitab within single
precision) and hold their layouts; tables and worksheets built here by the
layouts read with their values; damaged files are refused with their codes.
Usage: jmp_minitab_check.py DCVCONV"""
import atexit
import shutil
import datetime
import os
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


def run(code, path, *opts):
    out = subprocess.run([DCVCONV, *opts, code, path], capture_output=True, text=True)
    dic, rows, end = [], [], None
    for line in out.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            dic.append((f[2], int(f[3]), f[6]))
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


def convert(csv, code, out):
    src = write('src.csv', csv.encode())
    return subprocess.run([DCVCONV, '-x', '%d:%s' % (code, out), '18', src], capture_output=True, text=True).stdout


def day(y, m, d): return (datetime.date(y, m, d) - DAY0).days


CSV = 'num,txt,when,n2,tm\n1.5,abc,01/15/2024,3,13:45:30\n,hello world,,-7,\n-2e10,x y,03/01/2000,,01:02:03\n'
src = write('src.csv', CSV.encode())
SRC = run('18', src)[1]


def close(a, b, rel):
    if a[0] != b[0]:
        return False
    try:
        x, y = float(a[1]), float(b[1])
    except ValueError:
        return a[1] == b[1]
    return abs(x - y) <= rel * max(1.0, abs(y))


# ------------------------------------------------------------ JMP: ours
jmp = os.path.join(tmp, 'ours.jmp')
check('jmp write', convert(CSV, 35, jmp).splitlines()[-1], 'wrote 3')
dic, rows, _ = run('35', jmp)
check('jmp names and types', [d[:2] for d in dic], [('num', 1), ('txt', 2), ('when', 4), ('n2', 1), ('tm', 8)])
check('jmp round trip', all(close(a, b, 1e-7) for ra, rb in zip(rows, SRC) for a, b in zip(ra, rb)) and len(rows) == 3, True)
data = open(jmp, 'rb').read()
check('jmp header', data[:18], b'\0\0\xff\xff' + struct.pack('>IIHHH', 3, 3, 5, 0, 4))
check('jmp product item', b'\0\x01' + struct.pack('>I', 15) + b'Written by JMP\0' in data, True)
check('jmp missing double', b'\xff\xd1' + bytes(6) in data, True)



def jmp_columns(data):
    """(name, data type, element width, property count) of every column, by the layout."""
    rows, ncols = struct.unpack('>IH', data[8:14])
    at = 18
    length, = struct.unpack('>I', data[at:at + 4])
    at += 4 + length
    tlen, = struct.unpack('>H', data[at:at + 2])
    at += 2 + tlen
    cols = []
    for _ in range(ncols):
        name = data[at + 1:at + 1 + data[at]].decode()
        dtype, elw, props = data[at + 32], struct.unpack('>H', data[at + 36:at + 38])[0], struct.unpack('>H', data[at + 40:at + 42])[0]
        at += 42
        if props:
            at += struct.unpack('>I', data[at:at + 4])[0] - 2
        cols.append((name, dtype, elw, props))
        at += rows * elw
    return cols, at == len(data)


check('jmp columns without labels', jmp_columns(data), ([('num', 1, 8, 0), ('txt', 2, 12, 0), ('when', 1, 8, 0),
                                                          ('n2', 255, 2, 0), ('tm', 1, 8, 0)], True))
zero = os.path.join(tmp, 'zero.jmp')
subprocess.run([DCVCONV, '-w', 'n2 > 100', '-o', '86=1', '-x', '35:' + zero, '18', src], capture_output=True)
data = open(zero, 'rb').read()
check('jmp zero rows: complete descriptors', jmp_columns(data), (jmp_columns(open(jmp, 'rb').read())[0], True))
check('jmp option 86: product text', b' Table written by DataConv Ver.' in data and b'Written by JMP' not in data, True)
check('jmp zero rows read', run('35', zero)[1:], ([], 'end\t-1\t0'))


def jmp_col(name, dtype, width, fmt, elw, values, props=b'', nprops=0):
    n = name.encode()
    d = bytes([min(len(n), 255)]) + n[:31].ljust(31, b' ') + bytes([dtype, 0, width, fmt]) + struct.pack('>HHH', elw, 0, nprops)
    if nprops:
        d += struct.pack('>I', 6 + len(props)) + props
    return d + values


def jmp_table(cols, rows, sig=b'\0\0\xff\xff', version=3):
    item = struct.pack('>HI', 6, 13) + b'windows-1252\0'
    head = sig + struct.pack('>IIHHHI', version, rows, len(cols), 0, 1, len(item)) + item
    return head + struct.pack('>H', 0) + b''.join(cols)


def svl(texts, labels):
    vals = b''.join(t.encode() + b'\0' for t in texts)
    labs = b''.join(t.encode() + b'\0' for t in labels)
    body = struct.pack('>II', len(vals), len(texts)) + vals + struct.pack('>II', len(labs), len(labels)) + labs
    return struct.pack('>HI', 14, len(body)) + body


def note(text):
    return struct.pack('>HI', 1, len(text)) + text.encode()


long_name = 'N' * 40
cols = [
    jmp_col('short', 255, 6, 0, 2, struct.pack('>3h', -32767, 32767, -5), note('  a note'), 1),
    jmp_col(long_name, 1, 12, 101, 8, struct.pack('>3d', 0.0, 86400.0 * 366, float('nan'))),
    jmp_col('code', 2, 4, 0, 4, b'\x01a  ' + b'\x02bb ' + b'\x00   ', svl(['a' * 20], ['twenty']), 1),
    jmp_col('tiny', 255, 4, 0, 1, bytes([0x81, 5, 0xFB])),
    jmp_col('at', 1, 10, 108, 8, struct.pack('>3d', 3600.0, 0, -1e308 * 10)),
]
for label, sig in (('FF FF', b'\0\0\xff\xff'), ('EF FF', b'\0\0\xef\xff')):
    dic, rows, end = run('35', write('t.jmp', jmp_table(cols, 3, sig)))
    check('jmp table %s: names, types, labels' % label, dic,
          [('short', 1, 'a note'), ('N' * 31, 1 + 3, ''), ('code', 2, ''), ('tiny', 1, ''), ('at', 8, '')])
    check('jmp table %s: values' % label, rows, [
        [('1', ''), ('0', '1462'), ('0', 'a'), ('1', ''), ('0', str(1 / 24))],
        [('0', '32767'), ('0', str(1462 + 366)), ('0', 'bb'), ('0', '5'), ('0', '0')],
        [('0', '-5'), ('1', ''), ('1', ''), ('0', '-5'), ('1', '')]])
check('jmp date 0 is 1904-01-01', 1462, day(1904, 1, 1))
# damaged tables: (label, bytes, code)
whole = jmp_table(cols, 3)
for label, data, code in (('signature', b'\0\0\xab\xff' + whole[4:], 2), ('cut in the values', whole[:-3], 17),
                          ('cut in a descriptor', whole[:80], 17),
                          ('text longer than its element', whole.replace(b'\x02bb ', b'\x05bb '), 17)):
    p = write('bad.jmp', data)
    out = subprocess.run([DCVCONV, '35', p], capture_output=True, text=True).stdout
    check('jmp refused: ' + label, out, 'error dict -1 JMP table %s \nReading JMP table (dictionary error) was stopped '
          'because of the error (%d).\nPlease email a complete description of your problem to technical support.\n' % (p, code))
v1 = write('v1.jmp', jmp_table(cols, 3, version=1))
check('jmp version 1', run('35', v1)[2], 'error dict -1 JMP version 1 not supported (file: %s)' % v1)
# a string declared 300 wide is written with room 255
wide = os.path.join(tmp, 'wide.jmp')
check('jmp 300 wide', convert('n,s\n1,%s\n2,%s\n' % ('w' * 300, 'v' * 300), 35, wide).splitlines()[-1], 'wrote 2')
data = open(wide, 'rb').read()
check('jmp 300 wide: element width 256', b'\x02\0' in data and struct.pack('>H', 256) in data, True)
# the text file carries all 300 bytes; the JMP table holds 255 of them
check('jmp 300 wide: values', run('35', wide)[1],
      [[(m, v[:255]) for m, v in row] for row in run('18', os.path.join(tmp, 'src.csv'))[1]])

# ------------------------------------------------------------ Minitab: ours
mtw = os.path.join(tmp, 'ours.mtw')
check('mtw write', convert(CSV, 37, mtw).splitlines()[-1], 'wrote 3')
data = open(mtw, 'rb').read()
check('mtw header', (len(data[:80]), data[:44], data[52:66], data[79:80]),
      (80, b'WORKSHEET STORED BY MINITAB VERSION  6.1    ', b' Release  11EA', b' '))
dic, rows, _ = run('37', mtw)
check('mtw names and types', [d[:2] for d in dic], [('num', 1), ('txt', 2), ('when', 4), ('n2', 1), ('tm', 8)])
check('mtw round trip within single precision', all(close(a, b, 2 ** -23) for ra, rb in zip(rows, SRC) for a, b in zip(ra, rb))
      and len(rows) == 3, True)
# the text column of width 11 takes 12 bytes a value: 3 values make N = 9
at = 80
recs = []
while struct.unpack('<i', data[at:at + 4])[0] == 3:
    typ, num, n, kind = struct.unpack('<4i', data[at:at + 16])
    recs.append((num, n, kind, data[at + 16:at + 24]))
    at += 24 + 4 * n
check('mtw column records', recs, [(1, 3, 0, b'num     '), (2, 9, -11, b'txt     '), (3, 3, 0, b'when    '),
                                   (4, 3, 0, b'n2      '), (5, 3, 0, b'tm      ')])
check('mtw missing', struct.pack('<f', 1.23456e30) in data, True)
info = [struct.unpack('<3i', data[at + 84 * k:at + 84 * k + 12]) for k in range(5)]
check('mtw column information', info, [(128, k, 15) for k in range(1, 6)])
check('mtw date separators', [(data[at + 84 * k + 24 + 44], data[at + 84 * k + 24 + 46]) for k in (2, 4)],
      [(ord('/'), 0), (0, ord(':'))])


def mtw_fixed(cols, version=10):
    head = b'WORKSHEET'.ljust(79) + (b'1' if version == 11 else b' ')
    return head + b''.join(cols)


def mcol(num, kind, name, data):
    return struct.pack('<4i', 3, num, len(data) // 4, kind) + name + data


def base100(text):
    """4 characters as one word of base-100 digits (each digit + 32)."""
    w = 0
    for c in text:
        w = w * 100 + ord(c) - 32
    return struct.pack('<I', w)


def v11_text(text):
    """Each 4 characters as the double holding the single whose bytes they are."""
    out = b''
    for k in range(0, len(text), 4):
        f = struct.unpack('<f', text[k:k + 4].encode())[0]
        out += struct.pack('<d', f)
    return out


cases = (
    ('version 10, names in base 100, short column', 10,
     [mcol(1, 0, base100('AGE ') + base100('    '), struct.pack('<3f', 1.5, 2e30, -3)),
      mcol(2, -10, b'CITY    ', b'Paris'.ljust(12) + b' ' * 12 + b'Rome'.ljust(12)), mcol(3, 0, b' ' * 8, struct.pack('<f', 9))],
     [('AGE', 1), ('CITY', 2), ('Col3', 1)],
     [[('0', '1.5'), ('0', 'Paris'), ('0', '9')], [('1', ''), ('1', ''), ('1', '')], [('0', '-3'), ('0', 'Rome'), ('1', '')]]),
    ('version 11, doubles and converted text', 11,
     [mcol(1, 0, b'X       ', struct.pack('<2d', 0.1, 1.23456e30)), mcol(2, -4, b'T       ', v11_text('abcd') + v11_text('ef  '))],
     [('X', 1), ('T', 2)], [[('0', '0.10000000000000001'), ('0', 'abcd')], [('1', ''), ('0', 'ef')]]),
)
for label, version, cols, wdic, wrows in cases:
    dic, rows, end = run('37', write('f.mtw', mtw_fixed(cols, version)))
    check('mtw ' + label, ([d[:2] for d in dic], rows), (wdic, wrows))


def mrec(typ, body):
    return struct.pack('<3i', typ, 12 + len(body), 0) + body


def mtext(s):
    return struct.pack('<i', len(s)) + s


ident = mrec(1, b'\0' * 4 + b'MTB12   WI' + b'\0' * 6)
numcol = mrec(3, struct.pack('<4i', 0, 1, 8, 2) + mtext(b'') + mtext(b'Height') + mtext(b'in cm') + struct.pack('<i', 0) +
              mtext(b'') + struct.pack('<2d', 170.5, 1.23456e30))
txtcol = mrec(3, struct.pack('<4i', 0, 2, 12, 1) + mtext(b'x') + mtext(b'') + mtext(b'') + struct.pack('<i', 0) + mtext(b'') +
              struct.pack('<i', 3) + b'abc'.ljust(8, b'\0'))
dic, rows, end = run('37', write('r.mtw', ident + mrec(5, b'zz') + numcol + txtcol))
check('mtw record layout', (dic, rows), ([('Height', 1, 'in cm'), ('Col2', 2, '')],
                                         [[('0', '170.5'), ('0', 'abc')], [('1', ''), ('1', '')]]))
for label, data, msg in (
        ('compound document', bytes.fromhex('D0CF11E0A1B11AE1') + bytes(80), 'Sorry Minitab Version 12 files cannot be supported on Unix'),
        ('not a worksheet', mrec(1, bytes(20)) + bytes(70), 'Not a Mintab worksheet'),
        ('name longer than its record', ident + mrec(3, struct.pack('<4i', 0, 1, 8, 1) + mtext(b'') + struct.pack('<i', 500)) + bytes(60),
         'Warning: Minitab Worksheet is corrupt!'),
        ('cell length beyond the cell', ident + txtcol.replace(struct.pack('<i', 3) + b'abc', struct.pack('<i', 30) + b'abc'),
         'Warning: Minitab Worksheet is corrupt!'),
        ('column beyond the file', mtw_fixed([mcol(1, 0, b'A       ', struct.pack('<3f', 1, 2, 3))])[:-4],
         'Warning: Minitab Worksheet is corrupt!'),
        ('empty', mtw_fixed([]), 'Error: Minitab Worksheet is empty!')):
    bad = write('bad.mtw', data)
    check('mtw refused: ' + label, run('37', bad)[2], 'error dict -1 %s (file: %s)' % (msg, bad))

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
