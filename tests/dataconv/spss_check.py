"""SPSS system files (input code 22) and portable files (input code 13).  Files saved by pspp (compressed and not)
and by readstat are read by dcvconv with the values pspp-convert and readstat
print, the labels, value labels and missing values the pspp syntax declared;
a big-endian twin of each pspp file, made here by reversing every integer and
double, reads the same; hand-built files check the data codes, the
dictionary records and the refusals.  Portable files exported by pspp and
written by readstat read with the values of the system files they came from,
also with line-feed endings and no trailing blanks.  Our .sav, little- and
big-endian, reads in pspp-convert and readstat with the source's values, and
its bytes hold the compression codes and segments of the layout.  Usage: spss_check.py DCVCONV"""
import atexit
import shutil
import csv
import ctypes
import datetime
import io
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

DCVCONV = sys.argv[1]
LIB = os.path.join(os.path.dirname(os.path.abspath(DCVCONV)), 'libdataconv.so')
failures = []
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(path, *opts, code='22'):
    out = subprocess.run([DCVCONV, *opts, code, path], capture_output=True, text=True)
    dic, rows, end = [], [], None
    for line in out.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            dic.append((f[2], int(f[3]), int(f[4]), int(f[5]), f[6]))
        elif f[0] == 'rec':
            rows.append([tuple(c.split(':', 1)) for c in f[1:]])
        elif f[0] == 'end':
            end = f[1:]
        elif f[0] == 'error':
            end = f
    return dic, rows, end


# ------------------------------------------------------------ the library's value labels
lib = ctypes.CDLL(LIB)
lib.DCV_OpenInputFile.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
lib.DCV_GetValueLabelExt.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_double),
                                     ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]


def value_labels(path, code=22):
    h = lib.DCV_OpenEnvironment()
    lib.DCV_OpenInputFile(h, code, path.encode())
    n = lib.DCV_ReadDict(h)
    out = {}
    for i in range(n):
        k = lib.DCV_GetNValueLabels(h, i)
        for e in range(max(k, 0)):
            dv = ctypes.c_double()
            vb = ctypes.create_string_buffer(300)
            lb = ctypes.create_string_buffer(300)
            r = lib.DCV_GetValueLabelExt(h, e, ctypes.byref(dv), vb, lb, 300)
            key = vb.value.decode() if r == 2 else dv.value
            out.setdefault(i, {})[key] = lb.value.decode()
    lib.DCV_CloseFiles(h)
    lib.DCV_CloseEnvironment(h)
    return out


# ------------------------------------------------------------ files saved by pspp
NOTE = 'abc' + 'x' * 249 + 'SEG2' + 'y' * 40 + 'end'   # 299 bytes in a width of 300
SPS = """DATA LIST LIST /id (F4.0) score (F8.2) grp (F2.0) city (A12) longvariablename (F5.1)
  lo (F4.0) code (A8) d (DATE11) t (TIME8) dt (DATETIME20) note (A300).
BEGIN DATA
1 12.5 1 Paris 3.5 -5 ab 01-JAN-2000 12:30:00 "15-JAN-2024 06:00:00" "%s"
2 -99 2 "New York" . 7 "" 29-FEB-1904 00:00:01 "01-JAN-1900 00:00:00" "xyz"
3 151 9 "" -1 -200 cd 15-OCT-1582 23:59:59 "31-DEC-1999 23:59:59" ""
4 0.25 . Berlin 500 . ab . . . "tail"
END DATA.
VARIABLE LABELS id 'Identifier' score 'Test score' longvariablename 'A long one'.
VALUE LABELS grp longvariablename 1 'One' 2 'Two' /code 'ab' 'Code AB'.
MISSING VALUES grp (9) score (-99) longvariablename (-9 THRU -1) lo (LO THRU -100, 7).
SAVE OUTFILE='%s' /%s.
"""
# what the syntax above declares: user-missing tests by variable name
MISSING = {'grp': lambda x: x == 9, 'score': lambda x: x == -99,
           'longvariablename': lambda x: -9 <= x <= -1, 'lo': lambda x: x <= -100 or x == 7}
LABELS = {'id': 'Identifier', 'score': 'Test score', 'longvariablename': 'A long one'}
VLABELS = {'grp': {1.0: 'One', 2.0: 'Two'}, 'longvariablename': {1.0: 'One', 2.0: 'Two'},
           'code': {'ab': 'Code AB'}}
TYPES = {'city': 2, 'code': 2, 'note': 2, 'd': 4, 't': 8, 'dt': 16}


def day(text, kind):
    """pspp-convert's date text as the library's day number (1899-12-30 is 0)."""
    if kind == 8:
        h, m, s = (int(x) for x in text.split(':'))
        return (h * 3600 + m * 60 + s) / 86400
    fmt = '%m/%d/%Y %H:%M:%S' if kind == 16 else '%m/%d/%Y'
    d = datetime.datetime.strptime(text, fmt)
    return (d - datetime.datetime(1899, 12, 30)).total_seconds() / 86400


def pspp_file(mode):
    path = os.path.join(tmp, 'p_%s.sav' % mode)
    sps = os.path.join(tmp, 'p_%s.sps' % mode)
    with open(sps, 'w') as f:
        f.write(SPS % (NOTE, path, mode))
    subprocess.run(['pspp', '-O', 'format=txt', '-o', os.devnull, sps], check=True,
                   stdout=subprocess.DEVNULL)
    return path


def compare_pspp(label, path, csv_path):
    dic, rows, end = run(path)
    with open(csv_path, newline='') as f:
        table = list(csv.reader(f))
    names = [d[0] for d in dic]
    check(label + ' names', names, table[0])
    check(label + ' end', end, ['-1', str(len(table) - 1)])
    for (name, typ, _, _, lab) in dic:
        check('%s %s type' % (label, name), typ, TYPES.get(name, 1))
        check('%s %s label' % (label, name), lab, LABELS.get(name, ''))
    for i, (row, want) in enumerate(zip(rows, table[1:])):
        for j, ((miss, text), w) in enumerate(zip(row, want)):
            where = '%s row %d %s' % (label, i, names[j])
            typ = dic[j][1]
            if typ == 2:
                check(where, (miss, text), ('0', w.rstrip()))
            elif w.strip() == '':
                check(where, miss, '1')
            elif typ != 1:
                if miss != '0' or abs(float(text) - day(w, typ)) > 1e-9:
                    failures.append('%s: %s:%s, pspp %s' % (where, miss, text, w))
            elif names[j] in MISSING and MISSING[names[j]](float(w)):
                check(where, miss, '1')
            else:
                check(where, (miss, float(text)), ('0', float(w)))
    vl = value_labels(path)
    check(label + ' value labels', {names[i]: v for i, v in vl.items()}, VLABELS)
    return dic, rows


# ------------------------------------------------------------ the big-endian twin
TEXT_SUBTYPES = {7, 10, 13, 14, 17, 18, 19, 20, 21, 22}


def byte_swapped(data):
    """The same file with every integer and double reversed (text left alone)."""
    src = io.BytesIO(data)
    out = bytearray()

    def ints(n):
        vals = struct.unpack('<%di' % n, src.read(4 * n))
        out.extend(struct.pack('>%di' % n, *vals))
        return vals

    def dbls(n):
        out.extend(struct.pack('>%dd' % n, *struct.unpack('<%dd' % n, src.read(8 * n))))

    def raw(n):
        out.extend(src.read(n))

    raw(64)
    _, _, compressed, _, _ = ints(5)
    dbls(1)
    raw(84)
    units = []   # True for a numeric unit
    while True:
        (rt,) = ints(1)
        if rt == 2:
            width, has_label, nmiss, _, _ = ints(5)
            units.append(width == 0)
            raw(8)
            if has_label:
                (n,) = ints(1)
                raw((n + 3) // 4 * 4)
            dbls(abs(nmiss))
        elif rt == 3:
            (n,) = ints(1)
            labels = []
            for _ in range(n):
                value = src.read(8)
                length = src.read(1)
                labels.append((value, length, src.read((1 + length[0] + 7) // 8 * 8 - 1)))
            pos = src.tell()
            src.read(4)
            (m,) = struct.unpack('<i', src.read(4))
            first = struct.unpack('<i', src.read(4))[0] if m else 1
            src.seek(pos)
            numeric = units[first - 1]
            for value, length, text in labels:
                out.extend(value[::-1] if numeric else value)
                out.extend(length + text)
            ints(2 + m)
        elif rt == 6:
            (n,) = ints(1)
            raw(80 * n)
        elif rt == 7:
            sub, size, count = ints(3)
            if sub in TEXT_SUBTYPES or size not in (4, 8):
                raw(size * count)
            elif size == 4:
                ints(count)
            else:
                dbls(count)
        elif rt == 999:
            ints(1)
            break
    k = 0
    if not compressed:
        while True:
            unit = src.read(8)
            if len(unit) < 8:
                break
            out.extend(unit[::-1] if units[k % len(units)] else unit)
            k += 1
        return bytes(out)
    while True:
        block = src.read(8)
        if len(block) < 8:
            break
        out.extend(block)
        for code in block:
            if code == 0:
                continue
            if code == 252:
                out.extend(src.read())
                return bytes(out)
            if code == 253:
                unit = src.read(8)
                out.extend(unit[::-1] if units[k % len(units)] else unit)
            k += 1
    return bytes(out)


for mode in ('COMPRESSED', 'UNCOMPRESSED'):
    path = pspp_file(mode)
    csv_path = path + '.csv'
    subprocess.run(['pspp-convert', '-O', 'csv', path, csv_path], check=True,
                   capture_output=True)
    dic, rows = compare_pspp('pspp ' + mode, path, csv_path)
    note = [r[-1][1] for r in rows]
    check(mode + ' 300-byte string', note[0], NOTE)
    twin = os.path.join(tmp, 'be_%s.sav' % mode)
    with open(path, 'rb') as f, open(twin, 'wb') as g:
        data = f.read()
        g.write(byte_swapped(data))
    check(mode + ' twin is big-endian', open(twin, 'rb').read()[64:68], b'\0\0\0\2')
    check(mode + ' twin', run(twin), run(path))
    check(mode + ' twin value labels', value_labels(twin), value_labels(path))

# ------------------------------------------------------------ a file saved by readstat
frame = pd.DataFrame({'x': [1.5, np.nan, -3.25, 1e300], 'n': [1, 2, 3, 4],
                      's': ['a', 'bb', '', 'long text here']})
dta = os.path.join(tmp, 'r.dta')
frame.to_stata(dta, write_index=False, version=114)
rsav = os.path.join(tmp, 'r.sav')
subprocess.run(['readstat', dta, rsav], check=True, capture_output=True)
dump = subprocess.run(['readstat', rsav, '-'], check=True, capture_output=True, text=True).stdout
table = list(csv.reader(io.StringIO(dump)))
dic, rows, end = run(rsav)
check('readstat names', [d[0] for d in dic], table[0])
for i, (row, want) in enumerate(zip(rows, table[1:])):
    for j, ((miss, text), w) in enumerate(zip(row, want)):
        where = 'readstat row %d col %d' % (i, j)
        if dic[j][1] == 2:
            check(where, text, w)
        elif w == '':
            check(where, miss, '1')
        else:
            check(where, float(text), float(w))
check('readstat end', end, ['-1', str(len(frame))])


# ------------------------------------------------------------ hand-built files
def rec2(width, name, label=None, missing=(), nmiss=None, fmt=(5, 8, 2)):
    b = struct.pack('<iiii', 2, width, 1 if label is not None else 0,
                    len(missing) if nmiss is None else nmiss)
    word = (fmt[0] << 16) | (fmt[1] << 8) | fmt[2]
    b += struct.pack('<ii', word, word) + name.ljust(8).encode()
    if label is not None:
        lb = label.encode()
        b += struct.pack('<i', len(lb)) + lb.ljust((len(lb) + 3) // 4 * 4)
    return b + b''.join(struct.pack('<d', m) for m in missing)


def string_var(name, width):
    b = rec2(width, name, fmt=(1, width & 255, 0))
    for _ in range((width + 7) // 8 - 1):
        b += rec2(-1, '', fmt=(0, 0, 0))
    return b


def ext(sub, payload, size=1):
    return struct.pack('<iiii', 7, sub, size, len(payload) // size) + payload


def sav(records, data, ncases, compressed=1):
    head = b'$FL2' + b'@(#) test'.ljust(60) + struct.pack('<iiiii', 2, 0, compressed, 0, ncases)
    head += struct.pack('<d', 100.0) + b' '.ljust(84)
    return head + b''.join(records) + struct.pack('<ii', 999, 0) + data


def write(name, data):
    p = os.path.join(tmp, name)
    with open(p, 'wb') as f:
        f.write(data)
    return p


D = lambda x: struct.pack('<d', x)
SYSMIS = b'\xff\xff\xff\xff\xff\xff\xef\xff'
# A number, B a number missing from LOWEST to -5, S a string of 8.
VARS = [rec2(0, 'A'), rec2(0, 'B', missing=(-1.7976931348623157e308, -5), nmiss=-2),
        string_var('S', 8)]
# 151 as code 251, -99 as code 1, a filler 0, text by 253; then system missing (255),
# 0.5 by 253 and blanks (254); a block of fillers only, then the end code.
CODES = (bytes([251, 1, 0, 253, 255, 253, 254, 0]) + b'hello   ' + D(0.5) +
         bytes(8) + bytes([252]) + bytes(7))
CODE_ROWS = [[('0', '151'), ('1', ''), ('0', 'hello')], [('1', ''), ('0', '0.5'), ('0', '')]]
PLAIN = SYSMIS + D(-4) + b'abc     ' + D(2) + D(-5) + b'        '
PLAIN_ROWS = [[('1', ''), ('0', '-4'), ('0', 'abc')], [('0', '2'), ('1', ''), ('0', '')]]
LONG = ('0123456789' * 51)[:504]
SEGS = [rec2(0, 'N'), string_var('L', 255), string_var('L0', 255), ext(14, b'L=00504\0\t')]
SEG_DATA = D(1) + LONG[:255].encode() + b' ' + LONG[255:].encode() + b' ' * 7
LAB = (struct.pack('<ii', 3, 2) + D(1) + bytes([3]) + b'one' + bytes(4) + D(2) + bytes([7]) +
       b'two two' + struct.pack('<iiii', 4, 2, 1, 2))
SLAB = struct.pack('<ii', 3, 1) + b'hello   ' + bytes([2]) + b'hi' + bytes(5) + struct.pack('<iii', 4, 1, 3)

# String missing values: S (A8) declares 'abc' (zero-padded, as pspp writes
# it); T (A16) declares 'xyz' in a subtype 22 record (length, name, one-byte
# count, then length and bytes per value).
SMISS = [rec2(0, 'A'), rec2(0, 'B'), rec2(8, 'S', nmiss=1, fmt=(1, 8, 0)) + b'abc\0\0\0\0\0',
         string_var('T', 16)]
SMISS_DATA = D(1) + D(2) + b'abc     ' + b'xyz'.ljust(16) + D(3) + D(4) + b'abcd    ' + b'xyzw'.ljust(16)
LSM = lambda name, n, vals: ext(22, struct.pack('<i', len(name)) + name + bytes([n]) +
                                b''.join(struct.pack('<i', len(v)) + v for v in vals))
SMISS_ROWS = [[('0', '1'), ('0', '2'), ('1', ''), ('1', '')], [('0', '3'), ('0', '4'), ('0', 'abcd'), ('0', 'xyzw')]]

CASES = [
    # name, file bytes, dcvconv options, expected rows (or the error text wanted)
    ('string missing values', sav(SMISS + [LSM(b'T', 1, [b'xyz     '])], SMISS_DATA, 2, 0), (), SMISS_ROWS),
    ('string missing values, option 4 = 2', sav(SMISS + [LSM(b'T', 1, [b'xyz     '])], SMISS_DATA, 2, 0),
     ('-o', '4=2'), [[('0', '1'), ('0', '2'), ('0', 'abc'), ('0', 'xyz')], SMISS_ROWS[1]]),
    ('long string missing values of an unknown name', sav(SMISS + [LSM(b'Q', 1, [b'xyz     '])], SMISS_DATA, 2, 0),
     (), [[('0', '1'), ('0', '2'), ('1', ''), ('0', 'xyz')], SMISS_ROWS[1]]),
    ('long string missing values cut short', sav(SMISS + [LSM(b'T', 2, [b'xyz     '])], SMISS_DATA, 2, 0), (),
     'error (4).'),
    ('long string missing values, a length past the end',
     sav(SMISS + [ext(22, struct.pack('<i', 99) + b'T')], SMISS_DATA, 2, 0), (), 'error (4).'),
    ('codes, no case count', sav(VARS, CODES, -1), (), CODE_ROWS),
    ('codes, option 4 = 2', sav(VARS, CODES, -1), ('-o', '4=2'),
     [[('0', '151'), ('0', '-99'), ('0', 'hello')], CODE_ROWS[1]]),
    ('codes, big-endian', byte_swapped(sav(VARS, CODES, -1)), (), CODE_ROWS),
    ('uncompressed', sav(VARS, PLAIN, 2, 0), (), PLAIN_ROWS),
    ('uncompressed, big-endian', byte_swapped(sav(VARS, PLAIN, 2, 0)), (), PLAIN_ROWS),
    ('case count ends the data', sav(VARS, PLAIN, 1, 0), (), PLAIN_ROWS[:1]),
    ('subtype 4 sets system missing', sav(VARS + [ext(4, D(-4) + D(9e300) + D(-9e300), 8)], PLAIN, 2, 0),
     (), [[('0', '-1.7976931348623157e+308'), ('1', ''), ('0', 'abc')], PLAIN_ROWS[1]]),
    ('subtype 4 of 20 bytes skipped', sav(VARS + [ext(4, bytes(20), 4)], PLAIN, 2, 0), (), PLAIN_ROWS),
    ('segments of 255 and 255', sav(SEGS, SEG_DATA, 1, 0), (), [[('0', '1'), ('0', LONG)]]),
    ('value labels', sav(VARS + [LAB, SLAB], PLAIN, 2, 0), (), PLAIN_ROWS),
    ('width text over 9 characters', sav(VARS + [ext(14, b'S=0000000300\0\t')], PLAIN, 2, 0), (),
     'error (14).'),
    ('width beyond 32767', sav(VARS + [ext(14, b'S=40000\0\t')], PLAIN, 2, 0), (), 'error (19).'),
    ('unknown record type', sav(VARS + [struct.pack('<i', 5)], PLAIN, 2, 0), (), 'error (2).'),
    ('not a system file', b'$FL3' + bytes(300), (), 'error (3).'),
    ('SPSS/PC file', bytes(258) + b'PCSPSS' + bytes(100), (),
     'Sorry, Obsolete SPSS/PC files are not supported.'),
    ('cut short in a case', sav(VARS, PLAIN[:30], 2, 0), (), 'stopped because of the error (8).'),
]
for name, data, opts, want in CASES:
    p = write('case.sav', data)
    out = subprocess.run([DCVCONV, *opts, '22', p], capture_output=True, text=True).stdout
    if isinstance(want, str):
        if want not in out:
            failures.append('%s: %r' % (name, out))
        continue
    check(name, run(p, *opts)[1], want)

p = write('labels.sav', sav(VARS + [LAB, SLAB], PLAIN, 2, 0))
check('shared value labels', value_labels(p),
      {0: {1.0: 'one', 2.0: 'two two'}, 1: {1.0: 'one', 2.0: 'two two'}, 2: {'hello': 'hi'}})
p = write('labels_be.sav', byte_swapped(sav(VARS + [LAB, SLAB], PLAIN, 2, 0)))
check('shared value labels, big-endian', value_labels(p),
      {0: {1.0: 'one', 2.0: 'two two'}, 1: {1.0: 'one', 2.0: 'two two'}, 2: {'hello': 'hi'}})

NAMES = [
    (b'A=alpha_long\tB=Beta', ['alpha_long', 'Beta', 's']),
    (b'B=beta', ['a', 'beta', 's']),
    (None, ['A', 'B', 'S']),
]
for text, want in NAMES:
    extra = [ext(13, text)] if text else []
    check('long names %r' % text, [d[0] for d in run(write('n.sav', sav(VARS + extra, PLAIN, 2, 0)))[0]], want)

# a rewind to the position saved after the dictionary reads the cases again
p = write('rewind.sav', sav(VARS, CODES, -1)).encode()
h = lib.DCV_OpenEnvironment()
lib.DCV_OpenInputFile(h, 22, p)
lib.DCV_ReadDict(h)
lib.DCV_InitReadOnly(h)
lib.DCV_SavePosn(h)
first = [lib.DCV_ReadRecord(h) for _ in range(3)]
lib.DCV_RestorePosn(h)
again = [lib.DCV_ReadRecord(h) for _ in range(3)]
check('rewind', (first, again), ([0, 0, -1], [0, 0, -1]))
lib.DCV_CloseFiles(h)
lib.DCV_CloseEnvironment(h)


# ------------------------------------------------------------ portable files
def stripped(path):
    """The same portable file with line-feed endings and no trailing blanks."""
    with open(path, 'rb') as f:
        lines = f.read().split(b'\r\n')
    out = path + '.lf.por'
    with open(out, 'wb') as f:
        f.write(b'\n'.join(x.rstrip(b' ') for x in lines))
    return out


for mode in ('COMPRESSED',):
    sav_path = os.path.join(tmp, 'p_%s.sav' % mode)
    por_path = os.path.join(tmp, 'p.por')
    sps = os.path.join(tmp, 'export.sps')
    with open(sps, 'w') as f:
        f.write("GET FILE='%s'.\nEXPORT OUTFILE='%s'.\n" % (sav_path, por_path))
    subprocess.run(['pspp', '-o', os.devnull, sps], check=True, stdout=subprocess.DEVNULL)
    sdic, srows, _ = run(sav_path)
    for p in (por_path, stripped(por_path)):
        dic, rows, end = run(p, code='13')
        check(p + ' end', end, ['-1', str(len(srows))])
        check(p + ' names', [d[0] for d in dic], [d[0].upper()[:8] for d in sdic])
        check(p + ' labels', [d[4] for d in dic], [d[4] for d in sdic])
        for i, (row, want) in enumerate(zip(rows, srows)):
            for j, ((miss, text), (wmiss, wtext)) in enumerate(zip(row, want)):
                where = '%s row %d %s' % (p, i, dic[j][0])
                typ = sdic[j][1]
                if typ == 2:
                    check(where, (miss, text), (wmiss, wtext[:255]))
                elif wmiss != '0':
                    check(where, miss, wmiss)
                elif typ in (4, 8, 16):
                    # pspp's date format types are SPSS's own: the portable
                    # file's dates and times read as the system file's
                    check(where + ' type', dic[j][1], typ)
                    if miss != '0' or abs(float(text) - float(wtext)) > 1e-8:
                        failures.append('%s: %s != %s' % (where, text, wtext))
                else:
                    check(where, (miss, float(text)), ('0', float(wtext)))
        check(p + ' value labels', value_labels(p, 13), value_labels(sav_path))

# readstat's portable file of a frame
pframe = pd.DataFrame({'X': [1.5, np.nan, -3.25, 12345.678], 'N': [1, 2, 3, 4],
                       'S': ['a', 'bb', '', 'long text here']})
pdta = os.path.join(tmp, 'rp.dta')
pframe.to_stata(pdta, write_index=False, version=114)
rpor = os.path.join(tmp, 'r.por')
subprocess.run(['readstat', pdta, rpor], check=True, capture_output=True)
dic, rows, end = run(rpor, code='13')
check('readstat por names', [d[0] for d in dic], list(pframe.columns))
want = [[('0', '1.5'), ('0', '1'), ('0', 'a')], [('1', ''), ('0', '2'), ('0', 'bb')],
        [('0', '-3.25'), ('0', '3'), ('0', '')], [('0', '12345.678'), ('0', '4'), ('0', 'long text here')]]
check('readstat por rows', [[(m, '%.10g' % float(t) if t and j < 2 else t) for j, (m, t) in enumerate(r)]
                            for r in rows], want)


# hand-built portable files: numbers in base 30
def por(varrecs, data, nvars):
    head = (b'ASCII SPSS PORT FILE'.ljust(40) * 5) + b'0' * 256 + b'SPSSPORTA8/202401016/      '
    body = head + b'1' + b'4/TEST' + b'4' + nvars + b'5' + b'A/' + varrecs + b'F' + data + b'Z'
    body += b'Z' * (-len(body) % 80)
    return b'\r\n'.join(body[k:k + 80] for k in range(0, len(body), 80)) + b'\r\n'


VAR_X = b'70/1/X5/8/2/5/8/2/'
NUMBERS = [(b'1.F/', '0:1.5'), (b'A+1/', '0:300'), (b'-.1/', '0:' + '%.17g' % (-1 / 30)), (b'0/', '0:0'),
           (b'*.', '1:'), (b'  T/', '0:29'), (b'1-2/', '0:' + '%.17g' % (1 / 900))]
for text, want in NUMBERS:
    dic, rows, end = run(write('n.por', por(VAR_X, text, b'1/')), code='13')
    check('number %r' % text, rows, [[tuple(want.split(':', 1))]])
out = subprocess.run([DCVCONV, '13', write('n.por', por(VAR_X, b'1' * 65 + b'/', b'1/'))],
                     capture_output=True, text=True).stdout
if 'more than 64 digits' not in out:
    failures.append('65 digits: %r' % out)
def b30(n):
    """A whole number in base 30, as the portable files write it."""
    digits = ''
    while True:
        digits = '0123456789ABCDEFGHIJKLMNOPQRST'[n % 30] + digits
        n //= 30
        if not n:
            return (digits + '/').encode()


def por_prec(prec):
    body = por(VAR_X, b'1/', b'1/')
    return body.replace(b'5A/70/', b'5' + b30(prec) + b'70/', 1)


# readstat writes a precision of 50 digits: read; more than the 64-digit store: refused
check('precision 50', run(write('prec.por', por_prec(50)), code='13')[1], [[('0', '1')]])
check('precision 65', 'more than 64 Digits of Precision' in subprocess.run(
    [DCVCONV, '13', write('prec.por', por_prec(65))], capture_output=True, text=True).stdout, True)

# 2000-01-01 as SPSS seconds; SPSS's date type 20 (K, as SPSS and pspp write it)
# and the type 102 (3C) of this library's older files make a date; a type that
# is no date (5, F) a number
SECS = (36526 + 115859) * 86400
for fmt, typ, want in ((b'3C/B/0/', 4, '36526'), (b'K/B/0/', 4, '36526'), (b'5/B/0/', 1, str(SECS))):
    dic, rows, end = run(write('d.por', por(b'70/1/D' + fmt + fmt, b30(SECS), b'1/')), code='13')
    check('date format %r' % fmt, (dic[0][1], rows), (typ, [[('0', want)]]))
# a string longer than its width is cut and the file stays in step
rec = b'73/1/S1/3/0/1/3/0/' + VAR_X
dic, rows, end = run(write('s.por', por(rec, b'5/abcde1/', b'2/')), code='13')
check('string cut', rows, [[('0', 'abc'), ('0', '1')]])
check('not a portable file', 'Not a SPSS Export File' in subprocess.run(
    [DCVCONV, '13', write('x.por', b'x' * 3000)], capture_output=True, text=True).stdout, True)

# the line state goes back with the position: a rewind in a file of short lines
p = stripped(por_path)
h = lib.DCV_OpenEnvironment()
lib.DCV_OpenInputFile(h, 13, p.encode())
lib.DCV_ReadDict(h)
lib.DCV_InitReadOnly(h)
lib.DCV_SavePosn(h)
first = [lib.DCV_ReadRecord(h) for _ in range(5)]
lib.DCV_RestorePosn(h)
again = [lib.DCV_ReadRecord(h) for _ in range(5)]
check('portable rewind', (first, again), ([0, 0, 0, 0, -1], [0, 0, 0, 0, -1]))
lib.DCV_CloseFiles(h)
lib.DCV_CloseEnvironment(h)


# ------------------------------------------------------------ our system files
lib.DCV_TransferData.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p]
lib.DCV_GetErrorMsg.restype = ctypes.c_char_p


def transfer(src, code, order=0, name='ours.sav'):
    out = os.path.join(tmp, name)
    h = lib.DCV_OpenEnvironment()
    lib.DCV_SetOutBtOrd(h, order)
    r = lib.DCV_TransferData(h, code, src.encode(), 22, out.encode())
    if r < 0:
        failures.append('transfer %s: %d %s' % (src, r, lib.DCV_GetErrorMsg(h)))
    lib.DCV_CloseEnvironment(h)
    return out


def pspp_csv(path):
    r = subprocess.run(['pspp-convert', '-O', 'csv', path, path + '.csv'], capture_output=True, text=True)
    if 'invalid' in r.stderr or r.returncode:
        failures.append('pspp-convert %s: %s' % (path, r.stderr))
    with open(path + '.csv', newline='') as f:
        return list(csv.reader(f))


src = os.path.join(tmp, 'p_COMPRESSED.sav')
src_rows = run(src)[1]
want_csv = pspp_csv(src)
for order, layout in ((0, b'\2\0\0\0'), (1, b'\0\0\0\2')):
    out = transfer(src, 22, order, 'ours%d.sav' % order)
    data = open(out, 'rb').read()
    check('our layout code %d' % order, data[64:68], layout)
    check('our file %d through our reader' % order, run(out)[1], src_rows)
    check('our value labels %d' % order, value_labels(out), value_labels(src))
    got = pspp_csv(out)
    check('our file %d names in pspp' % order, got[0], want_csv[0])
    # user-missing values of the source keep their values
    for i, (g, w) in enumerate(zip(got[1:], want_csv[1:])):
        for j, (a, b) in enumerate(zip(g, w)):
            check('our file %d in pspp row %d %s' % (order, i, want_csv[0][j]), a, b)
    check('our file %d rows in pspp' % order, len(got), len(want_csv))
    dump = subprocess.run(['readstat', out, '-'], capture_output=True, text=True).stdout.splitlines()
    check('our file %d in readstat' % order, [float(x.split(',')[0]) for x in dump[1:]], [1, 2, 3, 4])
    # the 300-byte string: a subtype 14 entry and segments of widths 255 and 48
    check('our long string entry %d' % order, b'NOTE=00300\0' in data, True)
    e = '<' if order == 0 else '>'
    check('our segment widths %d' % order,
          (struct.pack(e + 'ii', 2, 255) in data, struct.pack(e + 'ii', 2, 48) in data), (True, True))

# compression codes: 151 is 251, -99 is 1, abc in width 20 is 253 then 254 and 254
VARS20 = [rec2(0, 'N'), string_var('S', 20)]
p = write('src20.sav', sav(VARS20, D(151) + b'abc'.ljust(24) + D(-99) + b' ' * 24 + D(0.5) + b'x'.ljust(24), 3, 0))
data = open(transfer(p, 22, 0, 'codes20.sav'), 'rb').read()
start = data.index(struct.pack('<ii', 999, 0)) + 8
check('our codes', list(data[start:start + 8]), [251, 253, 254, 254, 1, 254, 254, 254])
check('our text unit', data[start + 8:start + 16], b'abc     ')
check('our second block', list(data[start + 16:start + 24]), [253, 253, 254, 254, 252, 0, 0, 0])
check('our raw double', data[start + 24:start + 32], D(0.5))
# the end code: 7 values leave slot 8 a filler; 6 values put 252 in slot 7
for nvars, want in ((7, [101] * 7 + [0]), (6, [101] * 6 + [252, 0])):
    p = write('n%d.sav' % nvars, sav([rec2(0, 'V%d' % k) for k in range(nvars)], D(1) * nvars, 1, 0))
    data = open(transfer(p, 22, 0, 'end%d.sav' % nvars), 'rb').read()
    start = data.index(struct.pack('<ii', 999, 0)) + 8
    check('end code after %d values' % nvars, (list(data[start:start + 8]), len(data) - start), (want, 8))
    check('end code after %d values reads' % nvars, run(os.path.join(tmp, 'end%d.sav' % nvars))[1],
          [[('0', '1')] * nvars])

# ------------------------------------------------------------ formats, string missing values, encoding
# What pspp's DISPLAY DICTIONARY shows of our file (print and write formats,
# missing values) is what it shows of the source, from a .sav and from the
# .por pspp exports of it; the user-missing values keep their values; the
# encoding record names the input's encoding, or UTF-8 when the input names
# none, so pspp reads the text without a warning.
KEEP = """DATA LIST LIST /k (F8.0) w (F5.1) s (A2) l (A12) n (F3.0).
BEGIN DATA
1 2.5 ab abcdefghijkl 1
2 3.5 zz abc 2
3 . cd xyz 3
END DATA.
MISSING VALUES s ('zz') /l ('abc') /k (3).
"""


def pspp_run(syntax):
    sps = os.path.join(tmp, 'run.sps')
    with open(sps, 'w') as f:
        f.write(syntax)
    r = subprocess.run(['pspp', '-O', 'format=txt', '-o', '-', sps], capture_output=True, text=True)
    return r.stdout + r.stderr


def dictionary(path, get='GET FILE'):
    """pspp's rows of the variables table: name, print format, write format, missing values."""
    shown = pspp_run("%s='%s'.\nDISPLAY DICTIONARY.\n" % (get, path))
    rows, in_rows = [], False
    for line in shown.splitlines():
        cells = [c.strip() for c in line.split('|')[1:-1]]
        if len(cells) == 9 and cells[1].isdigit():
            if any(r[0] == cells[0] for r in rows):
                break   # the table again
            rows.append([cells[0], cells[6], cells[7], cells[8]])
            in_rows = True
        elif len(cells) == 9 and in_rows and not cells[0]:
            rows[-1][3] += cells[8]   # missing values continued on the next line
        else:
            in_rows = False
    return rows


keep_sav = pspp_sav_file = os.path.join(tmp, 'keep.sav')
keep_por = os.path.join(tmp, 'keep.por')
pspp_run(KEEP + "SAVE OUTFILE='%s'.\nEXPORT OUTFILE='%s'.\n" % (keep_sav, keep_por))
for src, code, get in ((keep_sav, 22, 'GET FILE'), (keep_por, 13, 'IMPORT FILE')):
    out = transfer(src, code, 0, 'keep%d.sav' % code)
    want = dictionary(src, get)
    check('kept dictionary from %d' % code, dictionary(out), want)
    check('kept dictionary from %d has the formats' % code, [r[1] for r in want], ['F8.0', 'F6.1', 'A2', 'A12', 'F3.0'])
    listed = pspp_run("GET FILE='%s'.\nLIST.\n" % out)
    check('kept values from %d' % code, '|2|' in listed.replace(' ', '') and 'zz' in listed and 'abc' in listed,
          True)
    rs = list(csv.reader(subprocess.run(['readstat', out, '-'], capture_output=True, text=True).stdout.splitlines()))
    check('kept values from %d in readstat' % code, [r[2:4] for r in rs[1:]],
          [['ab', 'abcdefghijkl'], ['zz', 'abc'], ['cd', 'xyz']])
    check('user-missing strings through our reader from %d' % code, [[c[0] for c in r[2:4]] for r in run(out)[1]],
          [['0', '0'], ['1', '1'], ['0', '0']])
    check('no encoding warning from %d' % code, 'encoding' in pspp_run("GET FILE='%s'.\nLIST.\n" % out), False)
text_csv = os.path.join(tmp, 'text.csv')
with open(text_csv, 'w', encoding='utf-8') as f:
    f.write('k,s\n1,grün\n2,€ 5\n')
out = transfer(text_csv, 18, 0, 'text.sav')
shown = pspp_run("GET FILE='%s'.\nLIST.\n" % out)
check('csv input: no encoding warning', 'encoding' in shown, False)
check('csv input: text in pspp', ('grün' in shown, '€ 5' in shown), (True, True))
check('csv input: the encoding record', struct.pack('<iiii', 7, 20, 1, 5) + b'UTF-8' in open(out, 'rb').read(), True)
rs = list(csv.reader(subprocess.run(['readstat', out, '-'], capture_output=True, text=True).stdout.splitlines()))
check('csv input: text in readstat', [r[1] for r in rs[1:]], ['grün', '€ 5'])

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
