"""Random awkward tables from a seed, for the writer fuzz (run.py).

A table is a dict: 'vars' (each a dict of name, kind 'num', 'date' or 'str',
width, label, value labels) and 'rows' (a list of lists of cells).  A
numeric or date cell is a float or None (missing); a string cell is bytes
(b'' is the library's missing string).  Dates are the library's day numbers
(day 0 is 30 December 1899, as in worksheets after February 1900).

The draws lean on the corners where writers go wrong: numbers at the ends of
doubles and of 32- and 53-bit integers, dates at the ends of each format's
calendar, string lengths just around the widths formats cut at, UTF-8 with a
multibyte character across each cut, Latin-1 and control bytes, and names
that collide once a format cuts them to 8 or 32 characters or folds case.
"""
import datetime
import random
import struct

# Lengths where some format cuts a string (or a name).
CUTS = [0, 1, 7, 8, 9, 31, 32, 33, 200, 201, 244, 245, 254, 255, 256, 257, 2045, 2046, 32767]
# The library's record slot holds 32767 bytes: that is the widest string a
# table can carry into a writer (a text file's longer values are cut on
# reading, with a warning: run.py checks that path once a run).
MAX_STRING = 32767

NUMS = [0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 2.579999999999999, 1e-300, 5e-324, 2.2250738585072014e-308,
        2.225073858507201e-308, 1.7976931348623157e308, -1.7976931348623157e308, float('inf'), float('-inf'),
        2.0**31 - 1, 2.0**31, -2.0**31, -2.0**31 - 1, 2.0**53, 2.0**53 + 2, -2.0**53, 2.0**63, 1e15, 1e16,
        123456789.12345679, 32767.0, 32768.0, -32768.0, -32769.0, 127.0, 128.0, -128.0, -129.0, 100.0, 101.0,
        8.98846567431158e307, 1e308, 2.0**-1074 * 3, 0.30000000000000004, 1 / 3, 255.0, 256.0, 65535.0, 65536.0]

EPOCH = datetime.date(1899, 12, 30)
DATES = [datetime.date(1, 1, 1), datetime.date(1582, 10, 14), datetime.date(1582, 10, 15), datetime.date(1600, 3, 1),
         datetime.date(1899, 12, 31), datetime.date(1900, 1, 1), datetime.date(1900, 2, 28), datetime.date(1900, 3, 1),
         datetime.date(1904, 1, 1), datetime.date(1959, 12, 31), datetime.date(1960, 1, 1), datetime.date(1970, 1, 1),
         datetime.date(2000, 2, 29), datetime.date(2038, 1, 19), datetime.date(2038, 1, 20), datetime.date(2099, 12, 31),
         datetime.date(2100, 1, 1), datetime.date(9999, 12, 31)]

PIECES = ['a', 'Z', '0', ' ', ',', '"', "'", ';', '\\', '|', 'é', 'ß', 'Ω', 'Ж', '€', '漢', 'ｱ', '😀', '👩‍👩‍👧',
          'e\u0301', 'n\u0303\u0323', '\u200b', '\ufeff', '\u00a0', 'ﬁ']
BYTES = [b'\x01', b'\t', b'\n', b'\r', b'\r\n', b'\x1a', b'\x7f', b'\xe9', b'\xa0', b'\xff', b'\x80', b'\x00']
RESERVED = ['ALL', 'AND', 'BY', 'EQ', 'GE', 'GT', 'LE', 'LT', 'NE', 'NOT', 'OR', 'TO', 'WITH', '_n', '_N', 'int',
            'if', 'in', 'byte', 'double', 'float', 'long', 'str', '_all', 'ROWID', 'select', 'from', 'table']


def day(d):
    return float((d - EPOCH).days)


def random_double(r):
    while True:
        x = struct.unpack('<d', struct.pack('<Q', r.getrandbits(64)))[0]
        if x == x:
            return x


def number(r, ints):
    k = r.random()
    if k < 0.12:
        return None
    if ints:
        return float(r.choice([0, 1, -1, 2, 99, r.randint(-2**31, 2**31), r.randint(-2**53, 2**53),
                               r.randint(-300, 300), r.choice(NUMS) if r.random() < 0.3 else 7]))
    if k < 0.45:
        return r.choice(NUMS)
    if k < 0.6:
        return random_double(r)
    if k < 0.8:
        return round(r.uniform(-1e6, 1e6), r.randint(0, 8))
    return float(r.randint(-1000, 1000))


def date_cell(r):
    k = r.random()
    if k < 0.1:
        return None
    if k < 0.55:
        return day(r.choice(DATES))
    return float(r.randint(-693594, 2958464))  # 0001-01-01 .. 9999-12-31


def text(r, n, style):
    """A string of n bytes or a little less (a multibyte character is not
    split by the generator: it is the writers that must not split one)."""
    if n == 0:
        return b''
    out = bytearray()
    while len(out) < n:
        if style == 'ascii':
            piece = bytes([r.randint(32, 126)]) * r.choice([1, 1, 1, 7])
        elif style == 'utf8':
            piece = r.choice(PIECES + ['ab', 'xyz']).encode('utf-8')
        elif style == 'latin1':
            piece = r.choice([b'a', b'b', b' ', b'\xe9', b'\xfc', b'\xa3', b'\xd7'])
        else:  # control bytes among text
            piece = r.choice(BYTES[:-1] + [b'a', b'b', b'c'])
        if len(out) + len(piece) > n:
            if style == 'ascii' or style == 'latin1' or style == 'ctrl':
                piece = piece[:n - len(out)]
            else:
                break
        out += piece
    if style == 'utf8' and len(out) < n:
        out += b'x' * (n - len(out))  # fill to the length, so the multibyte piece ends right at n - k
    return bytes(out)


def string_column(r, nrows):
    style = r.choice(['ascii', 'ascii', 'utf8', 'utf8', 'latin1', 'ctrl'])
    top = r.choice(CUTS + [r.randint(1, 60), r.randint(1, 60)])
    top = min(top, MAX_STRING)
    cells = []
    for _ in range(nrows):
        k = r.random()
        if k < 0.1:
            n = 0
        elif k < 0.5:
            n = top
        else:
            n = r.randint(0, top)
        cells.append(text(r, n, style))
    # Long strings make big tables: few rows of them.
    return style, cells


def name(r, k, used):
    c = r.random()
    if c < 0.35:
        n = 'v%d' % k
    elif c < 0.5:
        n = 'longvariablename_%02d' % r.randint(0, 3)  # collide after 8 or 16 characters
    elif c < 0.6:
        n = r.choice(['Income', 'INCOME', 'income', 'InCoMe'])
    elif c < 0.67:
        n = r.choice(RESERVED)
    elif c < 0.74:
        n = r.choice(['1st', 'a b', 'a-b', 'x.y', '$x', '@y', '#z', 'a,b', '', ' ', 'Größe', 'имя', '名前', 'a\tb'])
    elif c < 0.8:
        n = 'n' * r.choice([8, 9, 31, 32, 33, 64, 65, 128, 255])
    else:
        n = ''.join(r.choice('abcdefghijklmnopqrstuvwxyz_0123456789') for _ in range(r.randint(1, 40)))
    return n


def labels(r, kind, cells):
    """A few value labels: values taken from the column where there are any."""
    out = []
    vals = [c for c in cells if c is not None and c != b''][:20]
    for _ in range(r.randint(1, 6)):
        if kind == 'num':
            v = r.choice(vals) if vals and r.random() < 0.7 else float(r.choice([1, 2, 3, -1, 99, 2.5, 1e10]))
        else:
            v = r.choice(vals)[:r.choice([8, 120])] if vals and r.random() < 0.7 else r.choice([b'a', b'bb', b'ccc'])
        n = r.choice([0, 1, 8, 20, 32, 60, 80, 120, 121, 255, 256, 300])
        out.append((v, text(r, n, r.choice(['ascii', 'utf8', 'latin1']))))
    return out


def table(seed):
    r = random.Random(seed)
    nvars = r.choice([1, 1, 2, 3, 5, 8, 12, 20, 40, r.randint(1, 300)])
    nrows = r.choice([0, 1, 2, 3, 10, 50, r.randint(0, 200), r.randint(0, 2000)])
    # Long strings, many variables and many rows do not all come together
    # (a table stays a few megabytes).
    variables, columns = [], []
    used = set()
    for k in range(nvars):
        kind = r.choice(['num', 'num', 'int', 'date', 'str', 'str'])
        if kind == 'str':
            style, cells = string_column(r, nrows)
            if nrows * max([len(c) for c in cells] + [0]) * nvars > 20_000_000:
                cells = [c[:r.choice([8, 32, 255])] for c in cells]
            width = max([len(c) for c in cells] + [1])
            if r.random() < 0.3:
                width = max(width, r.choice([8, 255, 256, 2045, 2046]))
            var = {'kind': 'str', 'width': min(width, MAX_STRING), 'style': style}
        elif kind == 'date':
            cells = [date_cell(r) for _ in range(nrows)]
            var = {'kind': 'date', 'width': 10}
        else:
            cells = [number(r, kind == 'int') for _ in range(nrows)]
            var = {'kind': 'num', 'width': r.choice([8, 12, 17, 20]), 'dec': r.choice([0, 0, 2, 3, 6, 16]),
                   'single': kind == 'int' and r.random() < 0.2}
            if var['single']:  # a single-precision column holds what a float holds
                cells = [None if c is None else struct.unpack('<f', struct.pack('<f', c))[0]
                         if abs(c) < 3e38 else None for c in cells]
        var['name'] = name(r, k, used)
        var['label'] = text(r, r.choice([0, 0, 5, 40, 80, 120, 255, 256, 300]), r.choice(['ascii', 'utf8', 'latin1']))
        var['vlabels'] = labels(r, var['kind'], cells) if var['kind'] != 'date' and r.random() < 0.25 else []
        variables.append(var)
        columns.append(cells)
    rows = [[columns[j][i] for j in range(nvars)] for i in range(nrows)]
    return {'seed': seed, 'vars': variables, 'rows': rows}
