"""Worksheets and workbooks against independent makers and readers: XLSX
written by openpyxl and by LibreOffice, .xls written by LibreOffice, read by
us (codes 54 and 48) with the values openpyxl reads; and what we write
(XLSX 54, BIFF8 48, BIFF2 7, WK1 0) read back by openpyxl, pandas, xlrd and
LibreOffice.  Usage: worksheet_check.py DCVCONV"""
import datetime
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

import openpyxl
import pandas as pd
import xlrd

DCVCONV = sys.argv[1]
failures = []
tmp = tempfile.mkdtemp()
EPOCH = datetime.datetime(1899, 12, 30)


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(code, path, *opts):
    out = subprocess.run([DCVCONV, *opts, str(code), path], capture_output=True, text=True)
    dic, rows, errors = [], [], []
    for line in out.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            dic.append((f[2], int(f[3])))
        elif f[0] == 'rec':
            rows.append([c.split(':', 1)[1] if c[0] == '0' else None for c in f[1:]])
        elif line.startswith('error'):
            errors.append(line)
    return dic, rows, errors


def soffice(target, outdir, *files):
    """LibreOffice converts the files (one run for all)."""
    env = dict(os.environ, HOME=tmp)
    subprocess.run(['soffice', '--headless', '--convert-to', target, '--outdir', outdir, *files],
                   capture_output=True, env=env, timeout=240)


def as_text(v):
    """A value as our driver prints it: day numbers for dates, shortest numbers."""
    if v is None:
        return None
    if isinstance(v, datetime.date) and not isinstance(v, datetime.datetime):
        v = datetime.datetime(v.year, v.month, v.day)
    if isinstance(v, datetime.datetime):
        d = v - EPOCH
        return repr(d.days + d.seconds / 86400).removesuffix('.0')
    if isinstance(v, float):
        return repr(v).removesuffix('.0')
    return str(v)


# ------------------------------------------------------------ fixtures
def make_book(path, epoch=None):
    wb = openpyxl.Workbook()
    if epoch is not None:
        wb.epoch = epoch
    ws = wb.active
    ws.title = 'People'
    ws.append(['Name', 'Age', 'Born', 'Score', 'Flag'])
    ws.append(['ann', 31, datetime.date(1990, 1, 15), 1.5, 'y'])
    ws.append(['bob', None, datetime.date(1999, 12, 31), '.', None])
    ws.append(['cy', 45, datetime.date(2001, 3, 1), 2.25, 'n'])
    err = ws.cell(3, 5)
    err.value = '#N/A'
    err.data_type = 'e'
    ws2 = wb.create_sheet('Sheet2')
    for r in range(1, 12):
        for c in range(1, 6):
            ws2.cell(r, c, r * 10 + c)
    ws3 = wb.create_sheet('Texts')
    ws3.append(['a', 'b'])
    ws3.append(['c', 'd'])
    wb.save(path)


book = os.path.join(tmp, 'book.xlsx')
make_book(book)
mac = os.path.join(tmp, 'mac.xlsx')
make_book(mac, openpyxl.utils.datetime.CALENDAR_MAC_1904)

# what openpyxl reads, as the rows we expect (the error cell is missing)
ws = openpyxl.load_workbook(book).active
want_rows = [[as_text(c.value) if c.data_type != 'e' and c.value != '.' else None for c in r]
             for r in ws.iter_rows(min_row=2)]
want_names = [('Name', 2), ('Age', 1), ('Born', 4), ('Score', 1), ('Flag', 2)]

lo = os.path.join(tmp, 'lo')
soffice('xls', lo, book)
soffice('xlsx', os.path.join(lo, 'x'), os.path.join(lo, 'book.xls'))
for label, code, path in (('openpyxl xlsx', 54, book), ('1904 xlsx', 54, mac),
                          ('LibreOffice xls', 48, os.path.join(lo, 'book.xls')),
                          ('LibreOffice xlsx', 54, os.path.join(lo, 'x', 'book.xlsx'))):
    dic, rows, errors = run(code, path)
    check(label + ' errors', errors, [])
    check(label + ' names', dic, want_names)
    check(label + ' rows', rows, want_rows)
    # a block of the second sheet by its name
    dic, rows, errors = run(code, path, '-r', 'Sheet2!B3:D10')
    check(label + ' block', (dic, rows), ([('C2', 1), ('C3', 1), ('C4', 1)],
                                          [[str(r * 10 + c) for c in (2, 3, 4)] for r in range(3, 11)]))
    # all-text rows: made-up names, string variables
    dic, rows, errors = run(code, path, '-p', '2')
    check(label + ' texts', (dic, rows), ([('C1', 2), ('C2', 2)], [['a', 'b'], ['c', 'd']]))

# ------------------------------------------------------------ our outputs
src = os.path.join(tmp, 'src.xlsx')
wb = openpyxl.Workbook()
ws = wb.active
ws.append(['AGE_GROUP', 'city', 'n', 'when', 'note'])
data = [['young', 'Oslo', 1.0, datetime.date(2024, 1, 15), 'x' * 300],
        ['old', 'Oslo', 1.23, datetime.date(2000, 2, 29), 'b'],
        ['young', 'Rome', None, datetime.date(1970, 1, 1), 'c'],
        ['mid', 'Rome', 536870911.0, None, 'd']]
for row in data:
    ws.append(row)
wb.save(src)

outs = {}
for code, name in ((54, 'ours54.xlsx'), (48, 'ours48.xls'), (7, 'ours7.xls'), (0, 'ours0.wk1')):
    out = os.path.join(tmp, name)
    # texts longer than 255 bytes travel (option 83)
    r = subprocess.run([DCVCONV, '-o', '83=1000', '-x', '%d:%s' % (code, out), '54', src], capture_output=True, text=True)
    check('write %d' % code, [l for l in r.stdout.splitlines() if l.startswith('wrote') or l.startswith('error')],
          ['wrote 4'])
    outs[code] = out

want_values = [[as_text(v) for v in row] for row in data]

# XLSX: openpyxl and pandas read every value; names in proper case; no cell for a missing value
got = openpyxl.load_workbook(outs[54])
gws = got.active
check('xlsx sheet', got.sheetnames, ['Data'])
check('xlsx names', [c.value for c in gws[1]], ['Age_Group', 'City', 'N', 'When', 'Note'])
check('xlsx values', [[as_text(c.value) for c in r] for r in gws.iter_rows(min_row=2)], want_values)
frame = pd.read_excel(outs[54])
check('pandas columns', list(frame.columns), ['Age_Group', 'City', 'N', 'When', 'Note'])
check('pandas n', [None if pd.isna(x) else x for x in frame['N']], [1.0, 1.23, None, 536870911.0])
with zipfile.ZipFile(outs[54]) as z:
    sheet = z.read('xl/worksheets/sheet1.xml').decode()
    check('missing leaves no cell', ('r="C4"' in sheet, 'r="D5"' in sheet, 'r="C5"' in sheet), (False, False, True))
    sst = z.read('xl/sharedStrings.xml').decode()
    check('shared string counts', ('count="17"' in sst, 'uniqueCount="14"' in sst), (True, True))
    xdir = os.path.join(tmp, 'xml')
    z.extractall(xdir)
for root, _, files in os.walk(os.path.join(tmp, 'xml')):
    for f in files:
        r = subprocess.run(['xmllint', '--noout', os.path.join(root, f)], capture_output=True, text=True)
        check('xmllint ' + f, r.returncode, 0)

# BIFF8 and BIFF2 through xlrd: every value; the BIFF2 dates carry format 12 "m/d/yy"
for code, label in ((48, 'biff8'), (7, 'biff2')):
    b = xlrd.open_workbook(outs[code], formatting_info=True, logfile=open(os.devnull, 'w'))
    s = b.sheet_by_index(0)
    vals = []
    for i in range(1, s.nrows):
        row = []
        for j in range(s.ncols):
            c = s.cell(i, j)
            if c.ctype == xlrd.XL_CELL_EMPTY or c.ctype == xlrd.XL_CELL_BLANK:
                row.append(None)
            elif c.ctype == xlrd.XL_CELL_DATE:
                row.append(as_text(xlrd.xldate_as_datetime(c.value, b.datemode)))
            else:
                row.append(as_text(c.value))
        vals.append(row)
    want = [r[:4] + [r[4][:255] if code == 7 else r[4]] for r in want_values]
    check(label + ' values', vals, want)
    check(label + ' names', s.row_values(0), ['AGE_GROUP', 'city', 'n', 'when', 'note'])
    fmt = b.format_map[b.xf_list[s.cell(1, 3).xf_index].format_key].format_str
    check(label + ' date format', fmt, 'm/d/yy' if code == 7 else '[$-409]d\\-mmm\\-yyyy;@')
check('biff8 sheet name', xlrd.open_workbook(outs[48]).sheet_names(), ['ours48'])

# LibreOffice opens all four and reads every value
csvdir = os.path.join(tmp, 'csv')
# numbers as stored, not as a narrow column shows them
soffice('csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false', csvdir, *outs.values())
for code, path in outs.items():
    base = os.path.splitext(os.path.basename(path))[0]
    csv = os.path.join(csvdir, base + '.csv')
    if not os.path.exists(csv):
        failures.append('LibreOffice did not read code %d' % code)
        continue
    lines = open(csv, encoding='utf-8').read().splitlines()
    check('LibreOffice %d rows' % code, len(lines), 5)
    cells = [l.split(',') for l in lines[1:]]
    # LibreOffice's Lotus import rounds 536870911 (the file holds it exactly, as our reader shows)
    numbers = ['1', '1.23', ''] + ([] if code == 0 else ['536870911'])
    check('LibreOffice %d numbers' % code, [c[2] for c in cells][:len(numbers)], numbers)
    check('LibreOffice %d texts' % code, [c[0] for c in cells], ['young', 'old', 'young', 'mid'])
    check('LibreOffice %d dates' % code, [c[3] for c in cells], ['01/15/2024', '02/29/2000', '01/01/1970', ''])

# our reader gets the values back too
for code in (0, 7):
    dic, rows, errors = run(code, outs[code])
    check('%d read back' % code, [r[:4] for r in rows], [r[:4] for r in want_values])

if failures:
    print('kept', tmp)
else:
    shutil.rmtree(tmp)
if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok')
