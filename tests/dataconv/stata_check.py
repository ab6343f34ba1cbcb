"""Stata data files (input code 14).  Files written by pandas' to_stata are read by
dcvconv with the values, dates, labels and missing cells pandas' read_stata
gives; files built here from the .dta layout check the other formats, both
byte orders, the .a to .z codes, the date kinds, the old and new label tables
and the refusals.  Our output (format 114 by default, 113 with option 77 =
265) reads in pandas and through our reader with the same values, labels and
missing letters.  Usage: stata_check.py DCVCONV"""
import atexit
import shutil
import ctypes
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


def run(path):
    out = subprocess.run([DCVCONV, '14', path], capture_output=True, text=True).stdout
    dic, rows = [], []
    for line in out.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            dic.append((f[2], int(f[3]), f[6]))
        elif f[0] == 'rec':
            rows.append([tuple(c.split(':', 1)) for c in f[1:]])
    return dic, rows, out


lib = ctypes.CDLL(LIB)
lib.DCV_OpenInputFile.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
lib.DCV_GetValueLabelExt.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_double),
                                     ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]


def value_labels(path):
    h = lib.DCV_OpenEnvironment()
    lib.DCV_OpenInputFile(h, 14, path.encode())
    n = lib.DCV_ReadDict(h)
    out = {}
    for i in range(max(n, 0)):
        for e in range(max(lib.DCV_GetNValueLabels(h, i), 0)):
            dv = ctypes.c_double()
            lb = ctypes.create_string_buffer(400)
            lib.DCV_GetValueLabelExt(h, e, ctypes.byref(dv), None, lb, 400)
            out.setdefault(i, {})[dv.value] = lb.value.decode()
    lib.DCV_CloseFiles(h)
    lib.DCV_CloseEnvironment(h)
    return out


# ------------------------------------------------------------ files written by pandas
frame = pd.DataFrame({
    'x': [1.5, np.nan, -3.25, 1e300],
    'i8': np.array([1, -5, 100, 7], dtype='int8'),
    'i16': np.array([1, -300, 30000, 7], dtype='int16'),
    'i32': np.array([1, -70000, 2 ** 30, 7], dtype='int32'),
    'f': np.array([1.5, np.nan, 3, 4], dtype='float32'),
    's': ['a', 'bb', '', 'xyz'],
    'd': pd.to_datetime(['1960-01-01', '2000-03-01', None, '1899-12-30']),
    'tc': pd.to_datetime(['1960-01-02', '2024-01-15 06:00:00', '1960-01-01', None]),
})
EPOCH = pd.Timestamp('1899-12-30')
for version in (114,):
    path = os.path.join(tmp, 'p%d.dta' % version)
    frame.to_stata(path, write_index=False, version=version, convert_dates={'d': 'td', 'tc': 'tc'},
                   value_labels={'i8': {1: 'one', 7: 'seven'}}, variable_labels={'x': 'The x'})
    back = pd.read_stata(path, convert_categoricals=False)
    dic, rows, out = run(path)
    check('pandas names', [d[0] for d in dic], list(back.columns))
    check('pandas types', [d[1] for d in dic], [1, 1, 1, 1, 1, 2, 4, 16])
    check('pandas label', dic[0][2], 'The x')
    check('pandas rows', len(rows), len(back))
    for i, row in enumerate(rows):
        for j, (miss, text) in enumerate(row):
            w = back.iloc[i, j]
            where = 'pandas row %d %s' % (i, back.columns[j])
            if isinstance(w, pd.Timestamp):
                check(where, float(text), (w - EPOCH).total_seconds() / 86400)
            elif w is pd.NaT or (not isinstance(w, str) and pd.isna(w)) or type(w).__name__ == 'StataMissingValue':
                check(where, miss, '1')
            elif isinstance(w, str):
                check(where, (miss, text), ('1', '') if w == '' else ('0', w))
            else:
                check(where, (miss, float(text)), ('0', float(w)))
    check('pandas value labels', value_labels(path), {1: {1.0: 'one', 7.0: 'seven'}})


# ------------------------------------------------------------ files built from the layout
def dta(fmt, types, names, fmts, rows, lnames=None, labels=None, tables=b'', order='<', vlabs=None):
    """A .dta file: types are the type codes of the format, rows the packed records."""
    n = len(types)
    name_len = 9 if fmt < 110 else 33
    fmt_len = 7 if fmt <= 104 else 12 if fmt < 114 else 49
    vlab_len = 32 if fmt <= 107 else 81
    z = lambda s, w: s.encode().ljust(w, b'\0')
    b = bytes([fmt, 2 if order == '<' else 1, 1, 0]) + struct.pack(order + 'Hi', n, len(rows))
    b += bytes(vlab_len) + (bytes(18) if fmt > 104 else b'')
    b += bytes(types) + b''.join(z(x, name_len) for x in names) + bytes(2 * (n + 1))
    b += b''.join(z(x, fmt_len) for x in fmts)
    b += b''.join(z(x, name_len) for x in (lnames or [''] * n))
    b += b''.join(z(x, vlab_len) for x in (vlabs or [''] * n))
    if fmt > 104:
        b += bytes(3 if fmt < 110 else 5)
    return b + b''.join(rows) + tables


def new_table(name, pairs, fmt=114, order='<', count=None):
    texts = b''
    offs = []
    for _, t in pairs:
        offs.append(len(texts))
        texts += t.encode() + b'\0'
    n = len(pairs) if count is None else count
    body = struct.pack(order + 'ii', n, len(texts)) + struct.pack(order + '%di' % len(pairs), *offs)
    body += struct.pack(order + '%di' % len(pairs), *[v for v, _ in pairs]) + texts
    name_len = 9 if fmt <= 109 else 33
    return struct.pack(order + 'i', len(body)) + name.encode().ljust(name_len + 3, b'\0') + body


def write(name, data):
    p = os.path.join(tmp, name)
    with open(p, 'wb') as f:
        f.write(data)
    return p


DMISS = struct.pack('<d', 2.0 ** 1023)
DOT = lambda k: bytes([0, 0, 0, 0, 0, k, 0xE0, 0x7F])   # .a is k = 1
FDOT = lambda k: bytes([0, 8 * k, 0, 0x7F])
B113 = [251, 252, 253, 254, 255, 5]
FMTS = ['%8.0g', '%8.0g', '%12.0g', '%9.2f', '%10.0g', '%5s']
NAMES = ['b', 'i', 'l', 'f', 'd', 's']


def flip(pattern, order):
    """A little-endian pattern in the file's byte order."""
    return pattern[::-1] if order == '>' else pattern


def rec(order, b, i, l, f, d, s):
    return (struct.pack(order + 'b', b) + struct.pack(order + 'h', i) + struct.pack(order + 'i', l) +
            (flip(f, order) if isinstance(f, bytes) else struct.pack(order + 'f', f)) +
            (flip(d, order) if isinstance(d, bytes) else struct.pack(order + 'd', d)) + s.encode().ljust(5, b'\0'))


def records(order, fmt):
    miss_b, miss_i, miss_l = (101, 32741, 2147483621) if fmt > 112 else (127, 32767, 2147483647)
    r = [rec(order, -5, 300, -70000, 1.5, 0.25, 'abc'),
         rec(order, miss_b, miss_i, miss_l, FDOT(0), DMISS, ''),
         rec(order, 100, 32740, 2147483620, -2.5, -1e300, 'hello')]
    if fmt > 112:
        # .c in every integer type, .a / .z in float and double, and a double above
        # the missing value that is none of the patterns
        r.append(rec(order, miss_b + 3, miss_i + 3, miss_l + 3, FDOT(1), DOT(26), 'x'))
        r.append(rec(order, 0, 0, 0, FDOT(25), bytes([0, 0, 0, 0, 0, 0, 0xF0, 0x7F]), 'y'))
    return r


BASE = [[('0', '-5'), ('0', '300'), ('0', '-70000'), ('0', '1.5'), ('0', '0.25'), ('0', 'abc')],
        [('1', ''), ('1', ''), ('1', ''), ('1', ''), ('1', ''), ('1', '')],
        [('0', '100'), ('0', '32740'), ('0', '2147483620'), ('0', '-2.5'), ('0', '%.17g' % -1e300), ('0', 'hello')]]
EXT = [[('4', ''), ('4', ''), ('4', ''), ('2', ''), ('27', ''), ('0', 'x')],
       [('0', '0'), ('0', '0'), ('0', '0'), ('26', ''), ('1', ''), ('0', 'y')]]
LETTERS = [ord(c) for c in 'bilfd'] + [127 + 5]

for fmt, order in ((114, '<'), (113, '<'), (114, '>'), (111, '<'), (110, '<'), (108, '<'), (105, '<')):
    types = B113 if fmt > 110 else LETTERS
    data = dta(fmt, types, NAMES, FMTS, records(order, fmt), order=order)
    dic, rows, out = run(write('b.dta', data))
    check('format %d %s' % (fmt, order), rows, BASE + (EXT if fmt > 112 else []))

# dates: Stata day 0 is library day 21916, %tc 86400000 is 21917, %tC removes leap seconds,
# %tcHH:MM:SS is a time of day
DATES = [('%td', 253, 0, 4, 21916), ('%d', 253, -21916, 4, 0), ('%tc', 255, 86400000.0, 16, 21917),
         # a %tC value past all 23 leap-second boundaries loses 23 seconds
         ('%tC', 255, 1451692821000.0 + 27000, 16, 21916 + (1451692821000 + 4000) / 86400000),
         ('%tcHH:MM:SS', 255, 43200000.0, 8, 0.5), ('%tw', 253, 5, 1, 5)]
for f, code, value, typ, want in DATES:
    payload = struct.pack('<i', value) if code == 253 else struct.pack('<d', value)
    dic, rows, out = run(write('d.dta', dta(114, [code], ['v'], [f], [payload])))
    check('date %s type' % f, dic[0][1], typ)
    got = float(rows[0][0][1]) if rows else None
    if got is None or abs(got - want) > 1e-9:
        failures.append('date %s: %r != %r' % (f, got, want))

# value-label tables, new form (shared by two variables) and old form
tables = new_table('lab', [(1, 'one'), (2, 'two')]) + new_table('other', [(5, 'x' * 300)])
p = write('l.dta', dta(114, [251, 251, 252], ['a', 'b', 'c'], ['%8.0g'] * 3,
                       [bytes([1, 2, 5, 0])], lnames=['lab', 'lab', 'other'], tables=tables))
check('new-form labels', value_labels(p), {0: {1.0: 'one', 2.0: 'two'}, 1: {1.0: 'one', 2.0: 'two'},
                                           2: {5.0: 'x' * 300}})
old = struct.pack('<h', 2) + b'v'.ljust(10, b'\0') + struct.pack('<hh', 1, -3) + b'one'.ljust(8, b'\0') + b'minus3'.ljust(8, b'\0')
p = write('o.dta', dta(105, [ord('b')], ['v'], ['%8.0g'], [bytes([1])], lnames=['v'], tables=old))
check('old-form labels', value_labels(p), {0: {1.0: 'one', -3.0: 'minus3'}})
p = write('be.dta', dta(114, [252], ['a'], ['%8.0g'], [struct.pack('>h', 7)], lnames=['lab'],
                        tables=new_table('lab', [(7, 'seven')], order='>'), order='>'))
check('big-endian labels', value_labels(p), {0: {7.0: 'seven'}})

# variables and no observations (as Stata, pandas and our writer make from an
# empty selection): the variables, their value labels and no records
p = write('n0.dta', dta(114, [251, 255, 10], ['a', 'b', 's'], ['%8.0g', '%10.0g', '%10s'], [], lnames=['lab', '', ''],
                        tables=new_table('lab', [(1, 'one')])))
dic, rows, out = run(p)
check('no observations', ([d[0] for d in dic], rows, out.splitlines()[-1]), (['a', 'b', 's'], [], 'end\t-1\t0'))
check('no observations labels', value_labels(p), {0: {1.0: 'one'}})
pandas_empty = os.path.join(tmp, 'pandas0.dta')
pd.DataFrame({'x': pd.Series([], dtype='float64'), 'n': pd.Series([], dtype='int32')}).to_stata(
    pandas_empty, write_index=False, version=114)
dic, rows, out = run(pandas_empty)
check("pandas' empty file", ([d[0] for d in dic], rows), (['x', 'n'], []))

ERRORS = [
    ('format 115', bytes([115, 2, 1, 0]) + bytes(200), 'Your new version of Stata is not supported'),
    ('format 101', bytes([101, 2, 1, 0]) + bytes(200), 'Not a Stata file'),
    ('matrix file', bytes([114, 2, 2, 0]) + bytes(200), 'Cross Product Matrices are not supported'),
    ('no variables', dta(114, [], [], [], []), 'The file has no variables or observations'),
    ('empty file', b'', 'End of file'),
    ('bad type code', dta(114, [250], ['a'], ['%8.0g'], [b'\0' * 250]), "Read char doesn't have type"),
    ('65536 labels', dta(114, [251], ['a'], ['%8.0g'], [b'\1'], lnames=['lab'],
                         tables=new_table('lab', [(1, 'one')], count=65536)),
     'Invalid number of labels in a label set'),
    ('truncated table', dta(114, [251], ['a'], ['%8.0g'], [b'\1'], lnames=['lab'],
                            tables=new_table('lab', [(1, 'one')])[:-3]),
     'Read Error while reading value labels (file truncated?)'),
]
for name, data, want in ERRORS:
    out = run(write('e.dta', data))[2]
    if want not in out:
        failures.append('%s: %r' % (name, out))

# Stata 13 and later files (pandas' formats 117 to 119): what the file is and
# what to do, naming it; a text file opening with "<" stays no Stata file.
for version in (117, 118, 119):
    newer = os.path.join(tmp, 'new%d.dta' % version)
    pd.DataFrame({'x': [1.5, 2.0]}).to_stata(newer, write_index=False, version=version)
    out = run(newer)[2]
    want = ('Your new version of Stata is not supported: %s is a Stata file of format %d; save it in format 114 or older'
            % (newer, version))
    if want not in out:
        failures.append('format %d: %r' % (version, out))
for name, data in (('html', b'<html><body>' + bytes(200)), ('cut tag', b'<stata_dta><header><rel')):
    out = run(write('e.dta', data))[2]
    if 'Not a Stata file' not in out:
        failures.append('%s: %r' % (name, out))


# ------------------------------------------------------------ our output
lib.DCV_TransferData.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p]
lib.DCV_SetOption.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
lib.DCV_GetErrorMsg.restype = ctypes.c_char_p


def transfer(src, code, options=()):
    out = os.path.join(tmp, 'out%d.dta' % len(options))
    h = lib.DCV_OpenEnvironment()
    for o, v in options:
        lib.DCV_SetOption(h, o, v, None)
    r = lib.DCV_TransferData(h, code, src.encode(), 14, out.encode())
    if r < 0:
        failures.append('transfer %s: %d %s' % (src, r, lib.DCV_GetErrorMsg(h)))
    lib.DCV_CloseEnvironment(h)
    return out


# pandas' file through our reader and writer reads in pandas as it was
src = os.path.join(tmp, 'p114.dta')
out = transfer(src, 14)
check('our format byte', open(out, 'rb').read()[0], 114)
want = pd.read_stata(src)
got = pd.read_stata(out)
check('our file in pandas', got.astype(str).to_dict('list'), want.astype(str).to_dict('list'))
check('our value labels', value_labels(out), value_labels(src))
dump = subprocess.run(['readstat', out, '-'], check=True, capture_output=True, text=True).stdout.splitlines()
check('our file in readstat', [x.split(',')[1] for x in dump[1:]], ['1', '-5', '100', '7'])
check('our variable label', run(out)[0][0][2], 'the x')   # labels are lower-cased

# missing letters: .c in a byte variable is 104 in format 113 and stays code 4
src = write('ext.dta', dta(114, B113, NAMES, FMTS, records('<', 114)))
for options, fmt in (((), 114), (((77, 265),), 113)):
    out = transfer(src, 14, options)
    data = open(out, 'rb').read()
    check('format %d byte' % fmt, data[0], fmt)
    check('format %d rows' % fmt, run(out)[1], BASE + EXT)
    back = pd.read_stata(out, convert_missing=True)
    check('format %d .c in pandas' % fmt, str(back['b'][3]), '.c')
    check('format %d .z in pandas' % fmt, str(back['d'][3]), '.z')
    # the fourth record: .c in the byte (101 + 3) and in the int (32741 + 3)
    check('format %d .c stored' % fmt, data.find(bytes([104]) + struct.pack('<h', 32744)) >= 0, True)

# names: a digit first and a blank become _1x_y
csv_path = os.path.join(tmp, 'names.csv')
with open(csv_path, 'w') as f:
    f.write('1x y,b\n1,2\n')
out = transfer(csv_path, 18)
check('stata names', list(pd.read_stata(out).columns), ['_1x_y', 'b'])

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
