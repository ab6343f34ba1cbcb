"""Fuzzing the readers of the conversion library under the address sanitizer.

    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_ASAN=ON
    cmake --build build-asan --target dcvfuzz dcvconv
    /usr/bin/python3 bench/dataconv-fuzz/run.py build-asan/tests/dcvfuzz OUT [CASES [JOBS [DCVCONV [FIRST]]]]

Seeds are written by the outside tools where one writes the format (pspp:
SPSS system and portable files; readstat: SAS 7 data sets, SAS transport
and Stata files; pandas: Stata and delimited text; openpyxl: xlsx; xlwt:
xls; scipy.io: MAT version 4 and 5 files) and, for the formats that no
outside tool here writes, by the library's own writers through dcvconv
(found in the build tree, one level above dcvfuzz).  Each seed is given to dcvfuzz, which makes CASES
damaged copies of it (every cut of a small file, inflated counts and
lengths, flipped bytes) and reads each one.  A case that brings the process
down (a sanitizer report, a signal, a hang) is kept under OUT/crashers with
the report, and the run goes on from the next case.  Nothing here is part
of make check: the crashers worth keeping go to tests/dataconv/hostile/.

Besides those, every writer of the library writes its own seeds from a few
tables that reach the awkward corners (texts over 255 and over 32767 bytes,
value labels, user-missing values, dates, UTF-8 and Latin-1 text, no
records, one variable, a thousand variables), and dcvfuzz flags the cases
worth a look (WORKDIR/flags): slow cases, cases that took more than 1 GB,
clean reads with another record count than the header's, and cut copies
read to a clean end as if whole.  The slow and memory flags (and the
crashers that were allocations too large) are timed and measured again
with DCVCONV, the program of the ordinary build (build/dcvconv by default):
a case is a memory fault there when the file is under 1 MB and the run
takes more than 1 GB (or fails under a 3 GB address-space limit), a time
fault when it takes more than 10 seconds.  The error messages met are
listed with whether they name the file.  OUT/summary holds the counts.
"""
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys

import numpy as np
import pandas as pd

FUZZ = os.path.abspath(sys.argv[1])
OUT = os.path.abspath(sys.argv[2])
CASES = int(sys.argv[3]) if len(sys.argv) > 3 else 6000
JOBS = int(sys.argv[4]) if len(sys.argv) > 4 else 4
DCVCONV = os.path.join(os.path.dirname(os.path.dirname(FUZZ)), 'dcvconv')
HERE = os.path.dirname(os.path.abspath(__file__))
PLAIN = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else os.path.join(HERE, '..', '..', 'build', 'dcvconv')
# The first case number: a later run from 20000 makes 20000 other cases
# (the cuts are all among the first few thousand).
FIRST = int(sys.argv[6]) if len(sys.argv) > 6 else 0
SEEDS = os.path.join(OUT, 'seeds')
CRASHERS = os.path.join(OUT, 'crashers')
# A single allocation above 1 GB ends the case with a report of where it was
# asked for (a tiny file has no need of one).
ENV = dict(os.environ, ASAN_OPTIONS='detect_leaks=0:allocator_may_return_null=0:max_allocation_size_mb=1024')


def seed_dir(name):
    d = os.path.join(SEEDS, name)
    os.makedirs(d, exist_ok=True)
    return d


def frame():
    return pd.DataFrame({'id': [1, 2, 3, 4], 'x': [1.5, -2.25, np.nan, 1e10],
                         's': ['a', 'bb', '', 'dddd'], 'y': [10, 20, 30, 40]})


def make_seeds():
    """(code, path) of every seed."""
    seeds = []
    # pspp: SPSS system files (compressed, uncompressed) and portable files
    d = seed_dir('pspp')
    long = 'x' * 300
    sps = os.path.join(d, 'make.sps')
    with open(sps, 'w') as f:
        f.write('DATA LIST LIST /id (F4.0) x (F8.2) s (A8) l (A300) d (DATE11).\nBEGIN DATA\n'
                '1 1.5 a "%s" 01-JAN-2000\n2 -2.25 bb "b" 31-DEC-1999\n3 . "" "" .\nEND DATA.\n'
                'VARIABLE LABELS id "the id" x "a number".\nVALUE LABELS id 1 "one" 2 "two".\n'
                'MISSING VALUES x (99, -9).\n'
                "SAVE OUTFILE='%s/c.sav' /COMPRESSED.\nSAVE OUTFILE='%s/u.sav' /UNCOMPRESSED.\n"
                "EXPORT OUTFILE='%s/p.por'.\n" % (long, d, d, d))
    subprocess.run(['pspp', '-o', os.path.join(d, 'pspp.txt'), sps], check=True, capture_output=True)
    seeds += [(22, os.path.join(d, 'c.sav')), (22, os.path.join(d, 'u.sav')), (13, os.path.join(d, 'p.por'))]
    # a larger table: 300 cases over several pages, labels, dates, long texts
    rows = ''.join('%d %s "t%d" "%s" %02d-JAN-%d\n' % (i, '.' if i % 7 == 0 else '%d.25' % (i * 3 - 400), i,
                                                    'z' * (i % 400), 1 + i % 28, 1900 + i % 150)
                   for i in range(1, 301))
    sps = os.path.join(d, 'big.sps')
    with open(sps, 'w') as f:
        f.write('DATA LIST LIST /id (F4.0) x (F10.2) s (A12) l (A400) d (DATE11).\nBEGIN DATA\n%sEND DATA.\n'
                'VALUE LABELS id 1 "one" 2 "two" 3 "three".\nMISSING VALUES x (99 THRU 120).\n'
                "SAVE OUTFILE='%s/bc.sav' /COMPRESSED.\nSAVE OUTFILE='%s/bu.sav' /UNCOMPRESSED.\n"
                "EXPORT OUTFILE='%s/bp.por'.\n" % (rows, d, d, d))
    subprocess.run(['pspp', '-o', os.path.join(d, 'pspp2.txt'), sps], check=True, capture_output=True)
    seeds += [(22, os.path.join(d, 'bc.sav')), (22, os.path.join(d, 'bu.sav')), (13, os.path.join(d, 'bp.por'))]
    # readstat: SAS 7 data sets, SAS transport, Stata from the system files
    d = seed_dir('readstat')
    for src_name, stem in (('u.sav', 'r'), ('bu.sav', 'rb')):
        for ext, code in (('sas7bdat', 38), ('xpt', 12), ('dta', 14)):
            p = os.path.join(d, '%s.%s' % (stem, ext))
            if subprocess.run(['readstat', os.path.join(SEEDS, 'pspp', src_name), p],
                              capture_output=True).returncode == 0:
                seeds.append((code, p))
    # pandas: Stata releases and delimited text
    d = seed_dir('pandas')
    for v in (114, 117, 118):
        p = os.path.join(d, 's%d.dta' % v)
        frame().to_stata(p, write_index=False, version=v, variable_labels={'x': 'a number'})
        seeds.append((14, p))
    p = os.path.join(d, 'f.csv')
    frame().to_csv(p, index=False)
    seeds.append((18, p))
    big = pd.DataFrame({'g': pd.Categorical(['a', 'b', 'c'] * 100), 'when': pd.date_range('1999-12-30', periods=300),
                        'v': np.linspace(-1e6, 1e6, 300), 'n': np.arange(300, dtype=np.int16),
                        't': ['x' * (i % 200) for i in range(300)]})
    p = os.path.join(d, 'labels.dta')
    big.to_stata(p, write_index=False, version=114, convert_dates={'when': 'td'})
    seeds.append((14, p))
    p = os.path.join(d, 'quoted.csv')
    big.to_csv(p, index=False)
    seeds.append((18, p))
    # openpyxl and xlwt: workbooks
    d = seed_dir('workbooks')
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(['id', 'x', 's'])
    for row in ([1, 1.5, 'a'], [2, -2.25, 'bb'], [3, None, 'ccc']):
        ws.append(row)
    p = os.path.join(d, 'o.xlsx')
    wb.save(p)
    seeds.append((54, p))
    import datetime
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(['id', 'when', 'text'])
    for i in range(200):
        ws.append([i, datetime.datetime(2000, 1, 1) + datetime.timedelta(days=i, seconds=i), 'shared %d' % (i % 9)])
    wb.create_sheet('second').append(['a', 1.5])
    p = os.path.join(d, 'dates.xlsx')
    wb.save(p)
    seeds.append((54, p))
    try:
        import xlwt
        book = xlwt.Workbook()
        sh = book.add_sheet('one')
        for r, row in enumerate([['id', 'x', 's'], [1, 1.5, 'a'], [2, -2.25, 'bb']]):
            for c, v in enumerate(row):
                sh.write(r, c, v)
        p = os.path.join(d, 'w.xls')
        book.save(p)
        seeds.append((48, p))
    except ImportError:
        pass
    # scipy.io: MAT version 4 and 5 (plain and compressed)
    d = seed_dir('matlab')
    import scipy.io
    m = {'a': np.array([[1.5, 2.0], [3.0, -4.0], [5.0, 6.0]]), 'b': np.arange(3.0).reshape(3, 1)}
    for name, kw in (('v4.mat', {'format': '4'}), ('v5.mat', {'format': '5'}),
                     ('v5z.mat', {'format': '5', 'do_compression': True})):
        p = os.path.join(d, name)
        scipy.io.savemat(p, m, **kw)
        seeds.append((29, p))
    # the library's own writers, for the formats no outside tool here writes
    d = seed_dir('own')
    src = os.path.join(SEEDS, 'pandas', 's114.dta')
    for code, name in ((0, 'l.wk1'), (11, 'q.wq1'), (7, 'b2.xls'), (2, 'd.dbf'), (5, 'd2.dbf'), (9, 'g.dat'),
                       (10, 'p.db'), (16, 'y.syd'), (17, 'o.sdd'), (20, 'v6.ssd'), (32, 'e.rec'), (33, 'm.lpj'),
                       (35, 'j.jmp'), (37, 'n.mtw'), (46, 'dl.sps'), (53, 'di.sps'), (55, 'dd.sps'),
                       (57, 't.sss'), (19, 'fx.txt'), (51, 'r.rda'), (34, 'ms')):
        p = os.path.join(d, name)
        r = subprocess.run([DCVCONV, '-x', '%d:%s' % (code, p), '14', src], capture_output=True, text=True)
        if 'wrote' not in r.stdout:
            print('seed of code %d not written: %s' % (code, r.stdout.strip().splitlines()[-1:]))
            continue
        if code == 34:
            p += '.schema'
        seeds.append((code, p))
    # an OSIRIS dictionary (EBCDIC cards) and its data file
    ebcdic = lambda text: subprocess.run(['dd', 'conv=ebcdic', 'status=none'], input=text.encode('ascii'),
                                         capture_output=True).stdout

    def t_card(number, start, width, dec=0, responses=1, character=False, label=''):
        c = bytearray(ebcdic(' ' * 80))
        c[0:1] = ebcdic('T')
        struct.pack_into('>H', c, 2, number)
        c[4], c[5] = (1 if character else 0), (1 if responses > 1 else 0)
        c[6:29] = ebcdic(label.ljust(23))
        struct.pack_into('>HHBH', c, 30, start, width, dec, responses)
        c[37:40] = bytes(3)
        c[40:47], c[47:54] = ebcdic('99'.rjust(7)), ebcdic(' ' * 7)
        return bytes(c)
    cards = [t_card(1, 1, 4, dec=2, label='Income'), t_card(2, 10, 2, responses=3, label='Choices'),
             ebcdic(('L'.ljust(12) + '  1MALE      ' + '  2FEMALE    ').ljust(80)), t_card(3, 5, 3, character=True)]
    p = os.path.join(d, 'os.dic')
    with open(p, 'wb') as f:
        f.write(struct.pack('>i', 1) + bytes(76) + b''.join(cards))
    with open(os.path.join(d, 'os.dat'), 'wb') as f:
        f.write(b''.join(ebcdic(r) for r in ['1234ABC  010203 -5', '12.3xy   04  06 99', '    Z    070809  7']))
    seeds.append((36, p))
    # a SAS PC DOS 6.04 data set: N (numeric 8), S (string 10), D (numeric 4, DATE)
    f = bytearray(216)
    f[0:3], f[8:12] = b'SAS', b'6.04'
    struct.pack_into('<HHH', f, 122, 3, 26, 3)

    def desc(kind, length, no, name, label, fmt):
        b = bytearray(106)
        struct.pack_into('<HHHH', b, 0, kind, 0, length, no)
        b[8:16], b[16:56], b[56:64] = name.ljust(8).encode(), label.ljust(40).encode(), fmt.ljust(8).encode()
        return bytes(b)
    body = desc(1, 8, 1, 'N', 'the n', '') + desc(2, 10, 2, 'S', '', '') + desc(1, 4, 3, 'D', '', 'DATE')
    body += bytes(4) + struct.pack('<d', 1.5) + b'abc       ' + struct.pack('<d', 366)[4:]
    body += b'\1\0\0\0' + struct.pack('<d', 9) + b'deleted   ' + struct.pack('<d', 1)[4:]
    body += bytes(4) + b'\0\0\0\0\0\xBE\xFF\xFF' + b' ' * 10 + b'\0\0\xF0\x3F'
    p = os.path.join(d, 'pc.ssd')
    with open(p, 'wb') as out:
        out.write(bytes(f) + body)
    seeds.append((52, p))
    # a Quattro Pro notebook record stream (BOF, sheet, cells, EOF)
    rec = lambda t, b: struct.pack('<HH', t, len(b)) + b
    num = lambda c, r, x: rec(14, bytes([c, 0]) + struct.pack('<H', r) + b'\0\0' + struct.pack('<d', x))
    p = os.path.join(d, 'qp.wb1')
    with open(p, 'wb') as f:
        f.write(rec(0, b'\x01\x10') + rec(6, bytes(4) + b'\x01\x00\x02\x00') + rec(202, b'') +
                num(0, 0, 1.5) + num(1, 0, 2.5) + num(0, 1, -1.0) + num(1, 1, 1e300) + rec(1, b''))
    seeds += [(11, p), (15, p)]
    return seeds


def ibm(x):
    """x as an IBM hexadecimal double (8 bytes, big-endian)."""
    if x == 0:
        return bytes(8)
    sign, x, e = (0x80 if x < 0 else 0), abs(x), 0
    while x >= 1:
        x, e = x / 16, e + 1
    while x < 1 / 16:
        x, e = x * 16, e - 1
    return bytes([sign | (e + 64)]) + int(x * (1 << 56)).to_bytes(7, 'big')


def cport_seeds():
    """(code, path) of SAS CPORT libraries (no outside tool here writes
    them): a data set of a number, a text with a format and a label, and a
    format catalog, in the narrow and the wide layout, plain and compressed."""
    d = seed_dir('cport')
    field = lambda t, n: t[:n].ljust(n).encode('latin-1') if isinstance(t, str) else t[:n].ljust(n)
    right = lambda v, n: str(v).rjust(n)
    span = lambda code, lines: field('SPAN CONTROL ' + right(code, 6) + right(0, 9) + right(lines, 9) +
                                     right(0, 14) + 'L', 80)

    def be(b, at, v, n):
        b[at:at + n] = int(v).to_bytes(n, 'big')

    variables = [('AGE', 'age in years', 'AGEF', False, 8), ('SEX', '', '$SEXF', True, 1), ('NOTE', '', '', True, 12)]
    rows = [('12', 'M', 'a     b'), ('.C', 'F', 'z'), ('13.5', 'F', 'x' + '\0' * 7 + 'y')]

    def dataset(wide):
        info = bytearray(b' ' * 320)
        info[0:4], info[12:44] = b'D901', field('CLASS', 32)
        info[44:51] = ('VC' + right(len(variables), 5)).encode()
        info[51:65] = ('RC' + right(len(rows), 12)).encode()
        info[65:79] = ('RL' + right(21, 12)).encode()
        info[97:100] = b'  0'
        out, pos = bytes(info) + span(-7, 0), 0
        for name, label, fmt, chr_, length in variables:
            v = bytearray(240)
            v[0:5] = b'NAME\0'
            be(v, 20, 2 if chr_ else 1, 2)
            be(v, 40, pos, 4)
            be(v, 46, length, 2)
            be(v, 52, len(name), 2)
            be(v, 54, len(label), 2)
            at = 72 if wide else 88
            v[at:at + len(name) + len(label)] = (name + label).encode()
            if wide:
                after = at + len(name) + len(label)
                be(v, after + 32, len(fmt), 2)
                v[after + 34:after + 34 + len(fmt)] = fmt.encode()
            else:
                v[56:64] = field(fmt, 8)
            out += span(-1, 3) + bytes(v)
            pos += length
        out += span(-3, 0)
        for row in rows:
            rec = b''
            for (name, label, fmt, chr_, length), value in zip(variables, row):
                if chr_:
                    rec += field(value, length)
                elif value.startswith('.'):
                    rec += value[1:2].encode() + bytes(7)
                else:
                    rec += ibm(float(value))
            rec = rec.ljust((len(rec) + 79) // 80 * 80)
            out += span(0, len(rec) // 80) + rec
        return out + field('End of Data', 80)

    def catalog(wide):
        h = bytearray(b' ' * 80)
        h[0:1], h[12:44], h[44:49] = b'C', field('FORMATS', 32), b'OC  0'
        h[49:59], h[59:80] = right(1, 10).encode(), ('MAX LRECL =' + right(240, 10)).encode()
        oc = bytearray(b' ' * 240)
        oc[0:15], oc[15:23], oc[48:54] = b'OBJECT CONTROL ', field('AGEF', 8), b'FORMAT'
        fh = bytearray(b' ' * (240 if wide else 160))
        fh[0:14], fh[80:89] = b'SPAN CONTROL 3', field('AGEF', 9)
        be(fh, 108, 1, 2)
        be(fh, 112, 1, 2)
        rr = bytearray(160)
        rr[0:14] = b'SPAN CONTROL 4'
        be(rr, 80, 1, 2)
        rr[88:96], rr[96:104] = ibm(12), ibm(12)
        lr = bytearray(160)
        lr[0:14] = b'SPAN CONTROL 5'
        be(lr, 82, 6, 2)
        lr[84:90] = b'twelve'
        return bytes(h + oc + fh + rr + lr) + b' ' * 80

    def compress(s):
        out = bytearray()
        for rec in range(0, len(s), 80):
            end, i = min(len(s), rec + 80), rec
            while i < end:
                c, run = s[i], 1
                while i + run < end and s[i + run] == c and run < (129 if c == 32 else 130):
                    run += 1
                if c == 0 and run >= 3:
                    out += bytes([0xBC, run - 2])
                elif c == 32 and run >= 3:
                    out += bytes([0xBC, run - 2 + 128])
                elif c == 0xBC:
                    out += b'\xBC\0'
                    run = 1
                else:
                    out += s[i:i + run]
                i += run
        return bytes(out)

    seeds = []
    for wide in (False, True):
        for packed in (False, True):
            lib = field('LIB CONTROL' + ' ' * 21 + ('9.0401' if wide else '8.02'), 80) + dataset(wide) + catalog(wide)
            if packed:
                lib = b'**COMPRESSED** **COMPRESSED** **COMPRESSED** **COMPRESSED** **COMPRESSED********' + compress(lib)
            p = os.path.join(d, '%s%s.stc' % ('wide' if wide else 'narrow', 'z' if packed else ''))
            with open(p, 'wb') as f:
                f.write(lib)
            seeds.append((49, p))
    return seeds


# Every file type the library both writes and reads: the code written, the
# file's extension, and the code it is read back as.
WRITERS = [(0, 'wk1', 0), (1, 'wks', 1), (15, 'wk3', 15), (11, 'wq1', 11), (7, 'xls', 7), (48, 'xls', 48),
           (54, 'xlsx', 54), (2, 'dbf', 2), (3, 'dbf', 3), (5, 'dbf', 5), (6, 'dbf', 6), (8, 'dbf', 8),
           (9, 'dat', 9), (10, 'db', 10), (12, 'xpt', 12), (13, 'por', 13), (14, 'dta', 14), (16, 'syd', 16),
           (17, 'sdd', 17), (18, 'csv', 18), (19, 'txt', 19), (20, 'ssd', 20), (22, 'sav', 22), (29, 'mat', 29),
           (56, 'mat', 29), (32, 'rec', 32), (33, 'lpj', 33), (34, 'ms', 34), (35, 'jmp', 35), (37, 'mtw', 37),
           (38, 'sas7bdat', 38), (46, 'sps', 46), (51, 'rda', 51), (53, 'sps', 53), (55, 'sps', 55),
           (57, 'sss', 57)]


def writer_seeds():
    """(code, path) of the library's own files written from the awkward tables."""
    d = seed_dir('sources')
    sources = []
    # pspp: UTF-8 texts, a text over 255 bytes and one of 32767, value labels
    # of numbers and of texts, user-missing values, dates and date-times
    w = 'w' * 32767
    sps = os.path.join(d, 'rich.sps')
    with open(sps, 'w', encoding='utf-8') as f:
        f.write('SET LOCALE="UTF-8".\n'
                'DATA LIST LIST /id (F4.0) x (F8.2) s (A12) l (A300) w (A32767) d (DATE11) t (DATETIME20).\n'
                'BEGIN DATA\n'
                '1 1.5 "Zürich" "%s" "%s" 01-JAN-2000 "01-JAN-2000 10:11:12"\n'
                '2 99 "日本語" "short" "x" 31-DEC-1999 "31-DEC-1999 23:59:59"\n'
                '3 -9 "" "" "" . .\n'
                '4 . "naïve" "%s" "y" 29-FEB-2000 "29-FEB-2000 00:00:01"\nEND DATA.\n'
                'VARIABLE LABELS id "the id" x "a number" s "a text é".\n'
                'VALUE LABELS id 1 "one" 2 "two" /s "Zürich" "the town".\n'
                'MISSING VALUES x (99, -9).\nMISSING VALUES s ("none").\n'
                "SAVE OUTFILE='%s/rich.sav' /COMPRESSED.\n" % ('l' * 300, w, 'm' * 256, d))
    subprocess.run(['pspp', '-o', os.path.join(d, 'rich.txt'), sps], check=True, capture_output=True)
    sources.append((22, os.path.join(d, 'rich.sav')))
    # pandas: Latin-1 text and labels, no records, one variable, a thousand
    # variables (Stata format 114, the newest the library reads), and a text
    # of 40000 bytes in delimited text
    lat = pd.DataFrame({'id': np.arange(1, 5, dtype=np.int32), 'name': ['Müller', 'café', '', 'Ångström'],
                        'g': pd.Categorical(['rot', 'grün', 'rot', 'blau']),
                        'when': pd.to_datetime(['2000-01-01', '1960-01-01', '1899-12-31', '2038-01-19'])})
    p = os.path.join(d, 'latin1.dta')
    lat.to_stata(p, write_index=False, version=114, convert_dates={'when': 'td'},
                 variable_labels={'name': 'Straße'})
    sources.append((14, p))
    p = os.path.join(d, 'long.csv')
    pd.DataFrame({'id': [1, 2, 3], 'big': ['b' * 40000, 'short', 'c' * 32768]}).to_csv(p, index=False)
    sources.append((18, p))
    p = os.path.join(d, 'empty.dta')
    pd.DataFrame({'id': np.array([], dtype=np.int32), 'x': np.array([], dtype=float),
                  's': np.array([], dtype=object)}).to_stata(p, write_index=False, version=114)
    sources.append((14, p))
    p = os.path.join(d, 'one.dta')
    pd.DataFrame({'x': [1.5, -2.0, np.nan, 4.0, 5.25]}).to_stata(p, write_index=False, version=114)
    sources.append((14, p))
    p = os.path.join(d, 'wide.dta')
    rng = np.random.default_rng(7)
    pd.DataFrame({'v%d' % i: (rng.normal(size=3) if i % 3 else ['t%d' % i, 'u', ''])
                  for i in range(1000)}).to_stata(p, write_index=False, version=114)
    sources.append((14, p))
    seeds = []
    for scode, src in sources:
        stem = os.path.splitext(os.path.basename(src))[0]
        od = seed_dir('own-' + stem)
        for wcode, ext, rcode in WRITERS:
            # the MineSet writer names its schema itself (.schema added)
            name = '%s%d.%s' % (stem, wcode, ext) if wcode != 34 else '%s34' % stem
            out = os.path.join(od, name)
            r = subprocess.run([DCVCONV, '-x', '%d:%s' % (wcode, out), str(scode), src], capture_output=True,
                               text=True, errors='replace')
            if 'wrote' not in r.stdout:
                print('%s from %s not written: %s' % (name, stem, (r.stdout.strip().splitlines() or [''])[-1][:120]))
                continue
            path = out + '.schema' if wcode == 34 else out
            if os.path.getsize(path) > 0:  # (a text file of no records can be empty)
                seeds.append((rcode, path))
    return seeds


def work_name(code, seed):
    name = '%d-%s' % (code, os.path.basename(seed))
    if os.path.basename(os.path.dirname(seed)).startswith('own-'):
        name = '%d-%s-%s' % (code, os.path.basename(os.path.dirname(seed))[4:], os.path.basename(seed))
    return name


def fuzz_one(job):
    code, seed = job
    name = work_name(code, seed)
    work = os.path.join(OUT, 'work', name)
    # a seed of more than 200 KB reads slowly in the address-checked build:
    # a quarter of the cases
    cases = CASES if os.path.getsize(seed) <= 200000 else max(1, CASES // 4)
    first, end, crashes = FIRST, FIRST + cases, 0
    while first < end:
        r = subprocess.run([FUZZ, str(code), seed, work, str(first), str(end - first)],
                           capture_output=True, text=True, env=ENV, errors='replace')
        if r.returncode == 0:
            break
        try:
            k = int(open(os.path.join(work, 'at')).read())
        except (OSError, ValueError):
            return name, code, seed, cases, crashes, 'no case number: %s' % r.stderr[-400:]
        crashes += 1
        kept = os.path.join(CRASHERS, '%s-%d%s' % (name, k, os.path.splitext(seed)[1]))
        shutil.copyfile(os.path.join(work, os.path.basename(seed)), kept)
        with open(kept + '.log', 'w') as f:
            f.write('status %d\n%s' % (r.returncode, r.stderr))
        first = k + 1
    return name, code, seed, cases, crashes, ''


# Formats whose cut copy may well be a whole file of fewer records: text,
# where a record ends at a line, and worksheets, whose cells come one by one.
NO_COUNT = {18, 19, 46, 53, 55, 34, 57, 0, 1, 15, 11, 7, 48, 54}
# Worksheets, whose record count from the header includes the row of names.
WORKSHEETS = {0, 1, 15, 11, 7, 48, 54}
MEMORY_KINDS = ('allocation-size-too-big', 'requested allocation size', 'out-of-memory', 'calloc-overflow',
                'allocator is out of memory')


def measure(code, path):
    """Seconds and peak resident bytes of the ordinary build reading path
    under a 3 GB address-space limit (stopped after 60 seconds), and its
    exit status (negative: the signal that ended it)."""
    import resource
    import threading
    import time

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))
    t0 = time.monotonic()
    p = subprocess.Popen([PLAIN, str(code), path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         preexec_fn=limit)
    timer = threading.Timer(60, p.kill)
    timer.start()
    _, status, usage = os.wait4(p.pid, 0)
    timer.cancel()
    took = time.monotonic() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    return took, usage.ru_maxrss * 1024, p.returncode


def confirm(code, seed, case_file):
    """The case read by the ordinary build beside the seed's companions:
    (seconds, peak bytes, exit status)."""
    tmp = os.path.join(OUT, 'confirm')
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    stem = os.path.splitext(os.path.basename(seed))[0]
    for f in os.listdir(os.path.dirname(seed)):
        if os.path.splitext(f)[0] == stem and f != os.path.basename(seed):
            shutil.copyfile(os.path.join(os.path.dirname(seed), f), os.path.join(tmp, f))
    target = os.path.join(tmp, os.path.basename(seed))
    shutil.copyfile(case_file, target)
    return measure(code, target)


def main():
    if CASES == 0:
        # CASES 0: the summary of the run already in OUT, written again
        results = []
        seeds = make_seeds() + cport_seeds() + writer_seeds()
        for code, seed in seeds:
            name = work_name(code, seed)
            crashes = sum(1 for f in os.listdir(CRASHERS) if f.startswith(name + '-') and f.endswith('.log'))
            try:  # the last case begun
                cases = int(open(os.path.join(OUT, 'work', name, 'at')).read()) + 1 - FIRST
            except (OSError, ValueError):
                cases = 0
            results.append((name, code, seed, cases, crashes, ''))
        summarise(results)
        return
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(CRASHERS)
    seeds = make_seeds() + cport_seeds() + writer_seeds()
    # DCVFUZZ_ONLY=TEXT: only the seeds whose path holds TEXT
    only = os.environ.get('DCVFUZZ_ONLY')
    if only:
        seeds = [s for s in seeds if only in s[1]]
    print('%d seeds, %d cases each (a quarter for seeds over 200 KB)' % (len(seeds), CASES), flush=True)
    results = []
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        for res in pool.map(fuzz_one, seeds):
            name, code, seed, cases, crashes, note = res
            results.append(res)
            print('%-40s %6d cases %4d crashers %s' % (name, cases, crashes, note), flush=True)
    summarise(results)


def summarise(results):
    summary = []
    total_cases = sum(r[3] for r in results)
    summary.append('%d seeds, %d cases, %d crashers' % (len(results), total_cases, sum(r[4] for r in results)))
    counts = {'slow': 0, 'memory': 0, 'rows': 0, 'cut': 0}
    confirmed = []
    unnamed = {}
    for name, code, seed, cases, crashes, note in results:
        work = os.path.join(OUT, 'work', name)
        try:
            lines = [l.rstrip('\n').split('\t', 2) for l in open(os.path.join(work, 'flags'), errors='replace', newline='\n')]
        except OSError:
            lines = []
        per = {}
        for cls, k, detail in lines:
            if cls == 'seed':
                continue
            if (cls == 'cut' and code in NO_COUNT) or (cls == 'rows' and code in WORKSHEETS):
                continue
            per.setdefault(cls, []).append((k, detail))
        for cls, got in sorted(per.items()):
            counts[cls] += len(got)
            summary.append('%-40s %-6s %5d  e.g. case %s: %s' % (name, cls, len(got), got[0][0], got[0][1]))
            if cls in ('slow', 'memory'):
                for k, detail in got[:5]:
                    f = os.path.join(work, 'flag-%s-%s' % (cls, k))
                    if os.path.exists(f) and os.path.getsize(f) < (1 << 20):
                        took, peak, status = confirm(code, seed, f)
                        if took > 10 or peak > (1 << 30) or status < 0:
                            confirmed.append('%s %s case %s: %.1f s, %d MB, status %d' %
                                             (name, cls, k, took, peak >> 20, status))
        try:
            for l in open(os.path.join(work, 'errors'), errors='replace', newline='\n'):
                k, m = l.rstrip('\n').split('\t', 1)
                if 'FILE' not in m:
                    # one entry for messages that differ in their numbers
                    # or in the text they quote
                    m = m.split(' - read:')[0].split('word: ')[0].split('header: ')[0]
                    m = re.sub(r'\[.*?\]', '[...]', m)
                    m = re.sub(r'field type .* in field .*', 'field type T in field F', m)
                    m = re.sub(r'record \w+ ', 'record R ', m)
                    m = re.sub(r'[^ -~]', '', re.sub(r'\d+', 'N', m)).strip()[:28]
                    if name not in unnamed.setdefault(m, []):
                        unnamed[m].append(name)
        except OSError:
            pass
    for f in sorted(os.listdir(CRASHERS)):
        if f.endswith('.log'):
            log = open(os.path.join(CRASHERS, f), errors='replace').read()
            if any(kind in log for kind in MEMORY_KINDS):
                case = os.path.join(CRASHERS, f[:-4])
                name = f[:-4]
                for r in results:
                    if name.startswith(r[0] + '-'):
                        took, peak, status = confirm(r[1], r[2], case)
                        confirmed.append('%s allocation above 1 GB: ordinary build %.1f s, %d MB, status %d' %
                                         (name, took, peak >> 20, status))
    summary.append('flags: ' + ', '.join('%s %d' % kv for kv in sorted(counts.items())))
    summary.append('measured again with %s:' % PLAIN)
    summary += ['  ' + c for c in confirmed]
    summary.append('%d error messages that do not name the file:' % len(unnamed))
    summary += ['  %s  (%s%s)' % (m, ', '.join(v[:3]), ' ...' if len(v) > 3 else '')
                for m, v in sorted(unnamed.items(), key=lambda kv: -len(kv[1]))]
    with open(os.path.join(OUT, 'summary'), 'w') as f:
        f.write('\n'.join(summary) + '\n')
    print('\n'.join(summary[:80]))
    print('summary in %s' % os.path.join(OUT, 'summary'))


main()
