"""Fuzzing the readers of the conversion library under the address sanitizer.

    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_ASAN=ON
    cmake --build build-asan --target dcvfuzz dcvconv
    /usr/bin/python3 bench/dataconv-fuzz/run.py build-asan/tests/dcvfuzz OUT [CASES [JOBS]]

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
"""
import concurrent.futures
import os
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
SEEDS = os.path.join(OUT, 'seeds')
CRASHERS = os.path.join(OUT, 'crashers')
ENV = dict(os.environ, ASAN_OPTIONS='detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=2048')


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


def fuzz_one(job):
    code, seed = job
    name = '%d-%s' % (code, os.path.basename(seed))
    work = os.path.join(OUT, 'work', name)
    first, crashes = 0, 0
    while first < CASES:
        r = subprocess.run([FUZZ, str(code), seed, work, str(first), str(CASES - first)],
                           capture_output=True, text=True, env=ENV)
        if r.returncode == 0:
            break
        try:
            k = int(open(os.path.join(work, 'at')).read())
        except (OSError, ValueError):
            return name, crashes, 'no case number: %s' % r.stderr[-400:]
        crashes += 1
        kept = os.path.join(CRASHERS, '%s-%d%s' % (name, k, os.path.splitext(seed)[1]))
        shutil.copyfile(os.path.join(work, os.path.basename(seed)), kept)
        with open(kept + '.log', 'w') as f:
            f.write('status %d\n%s' % (r.returncode, r.stderr))
        first = k + 1
    return name, crashes, ''


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(CRASHERS)
    seeds = make_seeds()
    print('%d seeds, %d cases each' % (len(seeds), CASES))
    total = 0
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        for name, crashes, note in pool.map(fuzz_one, seeds):
            total += crashes
            print('%-28s %4d crashers %s' % (name, crashes, note))
    print('%d crashers in %s' % (total, CRASHERS))


main()
