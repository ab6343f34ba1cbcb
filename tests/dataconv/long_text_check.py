"""Long strings and text beyond Latin-1 through the outside tools.

Strings longer than 254 bytes come whole out of SAS 7 data sets that
readstat writes, XLSX workbooks that openpyxl writes and .xls workbooks that
xlwt writes, and go whole into SAS 7 data sets (read by pandas) and
workbooks (read by openpyxl and xlrd).  An SPSS portable file holds 255: a
300-byte string is written with width 255 and a warning, and pspp reads the
file; SAS transport (200) and Stata files warn of their cuts too.  UTF-8 text (accents, Greek, CJK, a character beyond the BMP) goes
through XLSX and BIFF8 unchanged both ways.  Usage: long_text_check.py DCVCONV"""
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl
import pandas as pd
import xlrd
import xlwt

import dcvlib

DCVCONV = sys.argv[1]
missing = [t for t in ('readstat', 'pspp') if not shutil.which(t)]
if missing:
    # scripts/install-deps installs them: without them nothing here is checked
    print('FAIL %s not installed (scripts/install-deps --tests)' % ' and '.join(missing))
    sys.exit(1)
lib = dcvlib.load(DCVCONV)
failures = []
LONG = ['a' * 300, ''.join(chr(ord('A') + k % 26) for k in range(1000)), 'short', 'b' * 255]
TEXT = ['grün', 'drei ä', 'Ωμέγα', '漢字テキスト', 'emoji 😀 here', '€ and œ']


def check(what, got, want):
    if got != want:
        failures.append('%s: %r, wanted %r' % (what, got if len(repr(got)) < 300 else repr(got)[:300], want))


def texts(code, path):
    _, rows, lines = dcvlib.records(DCVCONV, code, path)
    if not lines or not lines[-1].startswith('end\t-1'):
        failures.append('%s: %r' % (path, lines[-1:] or lines))
    return [r[0][1] for r in rows]


with tempfile.TemporaryDirectory() as d:
    p = lambda n: os.path.join(d, n)
    # --- SAS 7: readstat writes the fixture, pandas reads what we write
    pd.DataFrame({'s': LONG, 'x': [1.0, 2.0, 3.0, 4.0]}).to_stata(p('l.dta'), write_index=False, version=117)
    subprocess.run(['readstat', p('l.dta'), p('l.sas7bdat')], check=True, capture_output=True)
    subprocess.run(['readstat', p('l.dta'), p('l.sav')], check=True, capture_output=True)
    check('sas7bdat from readstat', texts(38, p('l.sas7bdat')), LONG)
    moved, _, err = dcvlib.convert(lib, 22, p('l.sav'), 38, p('o.sas7bdat'))
    check('sas7bdat written', (moved, err), (4, ''))
    back = pd.read_sas(p('o.sas7bdat'), encoding='utf-8')
    check('sas7bdat read by pandas', [v if isinstance(v, str) else '' for v in back[[c for c in back.columns if c.lower() == 's'][0]]], LONG)

    # --- XLSX: openpyxl writes the fixture and reads what we write
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(['s', 'x'])
    for k, s in enumerate(LONG + TEXT):
        ws.append([s, float(k)])
    wb.save(p('l.xlsx'))
    check('xlsx from openpyxl', texts(54, p('l.xlsx')), LONG + TEXT)
    moved, _, err = dcvlib.convert(lib, 54, p('l.xlsx'), 54, p('o.xlsx'))
    check('xlsx written', (moved, err), (len(LONG + TEXT), ''))
    ws = openpyxl.load_workbook(p('o.xlsx')).active
    check('xlsx read by openpyxl', [c.value for c in ws['A']][1:], LONG + TEXT)

    # --- XLS (BIFF8): xlwt writes the fixture, xlrd reads what we write
    w = xlwt.Workbook()
    sh = w.add_sheet('Blätter')
    sh.write(0, 0, 's')
    sh.write(0, 1, 'x')
    for k, s in enumerate(LONG + TEXT):
        if len(s) <= 32767:
            sh.write(k + 1, 0, s)
        sh.write(k + 1, 1, float(k))
    w.save(p('l.xls'))
    check('xls from xlwt', texts(48, p('l.xls')), LONG + TEXT)
    moved, _, err = dcvlib.convert(lib, 48, p('l.xls'), 48, p('grün.xls'))
    check('xls written', (moved, err), (len(LONG + TEXT), ''))
    book = xlrd.open_workbook(p('grün.xls'))
    sheet = book.sheet_by_index(0)
    check('xls sheet name', book.sheet_names(), ['grün'])
    check('xls read by xlrd', [sheet.cell_value(r, 0) for r in range(1, sheet.nrows)], LONG + TEXT)
    # XLSX to XLS and back to XLSX: text unchanged
    moved, _, err = dcvlib.convert(lib, 48, p('grün.xls'), 54, p('again.xlsx'))
    ws = openpyxl.load_workbook(p('again.xlsx')).active
    check('xls to xlsx', [c.value for c in ws['A']][1:], LONG + TEXT)

    # --- formats with a smaller limit say what they cut: SAS transport (200, pandas reads it), Stata
    moved, messages, err = dcvlib.convert(lib, 22, p('l.sav'), 12, p('o.xpt'))
    check('xpt written', (moved, err), (4, ''))
    if not any('cut to 200' in m for m in messages):
        failures.append('xpt: no warning about the cut string, messages %r' % messages)
    back = pd.read_sas(p('o.xpt'), format='xport', encoding='utf-8')
    check('xpt read by pandas', [v for v in back[[c for c in back.columns if c.lower() == 's'][0]]],
          [s_[:200] for s_ in LONG])
    moved, messages, err = dcvlib.convert(lib, 22, p('l.sav'), 14, p('o.dta'))
    width = pd.read_stata(p('o.dta'))['s'].str.len().max()
    if not any('cut to %d' % width in m for m in messages):
        failures.append('dta: no warning about the cut to %d, messages %r' % (width, messages))

    # --- SPSS portable: 255 at most, said; pspp reads the file
    moved, messages, err = dcvlib.convert(lib, 22, p('l.sav'), 13, p('o.por'))
    check('por written', (moved, err), (4, ''))
    if not any('cut to 255' in m and 's' in m for m in messages):
        failures.append('por: no warning about the cut string, messages %r' % messages)
    syntax = p('r.sps')
    with open(syntax, 'w') as f:
        f.write("import file='%s'.\nwrite outfile='%s' /s (a255).\nexecute.\n" % (p('o.por'), p('o.txt')))
    r = subprocess.run(['pspp', syntax], capture_output=True, text=True)
    if r.returncode != 0 or not os.path.exists(p('o.txt')):
        failures.append('pspp refused the portable file: %s' % r.stdout[-400:])
    else:
        with open(p('o.txt')) as f:
            got = [l.rstrip('\n').rstrip(' ') for l in f]
        check('por read by pspp', got, [s[:255] for s in LONG])

for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
