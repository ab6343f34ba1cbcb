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


def rec(rtype, body=b''):
    return struct.pack('<HH', rtype, len(body)) + body


def compound(stream, data):
    """A compound file of one stream of at least 4096 bytes (so in ordinary
    512-byte sectors): header, one FAT sector, one directory sector, data."""
    assert len(data) >= 4096
    nsec = (len(data) + 511) // 512
    assert nsec + 2 <= 128
    fat = [0xFFFFFFFD, 0xFFFFFFFE] + [3 + i for i in range(nsec - 1)] + [0xFFFFFFFE]
    fat += [0xFFFFFFFF] * (128 - len(fat))
    head = (b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + bytes(16) +
            struct.pack('<HHHHH6xIIIIIIIII', 0x3E, 3, 0xFFFE, 9, 6, 0, 1, 1, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0))
    head += struct.pack('<I', 0) + b'\xff' * 4 * 108

    def entry(name, kind, child, start, size):
        n = (name + '\0').encode('utf-16-le')
        return (n.ljust(64, b'\0') + struct.pack('<HBBIII', len(n), kind, 1, 0xFFFFFFFF, 0xFFFFFFFF, child) +
                bytes(16) + bytes(4) + bytes(16) + struct.pack('<III', start, size, 0))
    empty = bytes(64) + struct.pack('<HBBIII', 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF) + bytes(36) + bytes(12)
    dirs = entry('Root Entry', 5, 1, 0xFFFFFFFE, 0) + entry(stream, 2, 0xFFFFFFFF, 2, len(data)) + empty * 2
    return head + struct.pack('<128I', *fat) + dirs + data.ljust(nsec * 512, b'\0')


# Style sheets of older Excel versions: the output follows their version.
# BIFF5: workbook globals (fonts, the date format 14 and "0.00" cell formats,
# one BOUNDSHEET) and a sheet of !COLTOP and !DATALINE patterns; label cells
# after the "!" that ends the reading fill the stream beyond 4096 bytes.
def xf5(font, fmt, style):
    return rec(0x00E0, struct.pack('<HHHBBII', font, fmt, 0xFFF5 if style else 0x0001, 0x20, 0 if style else 0xF8,
                                   0x20C0, 0))


def font5(height, weight):
    return rec(0x0031, struct.pack('<HHHHHBBBBB', height, 0, 0x7FFF, weight, 0, 0, 2, 0, 0, 5) + b'Arial')


def label5(row, col, xf, text):
    return rec(0x0204, struct.pack('<HHHH', row, col, xf, len(text)) + text.encode())


def number5(row, col, xf, x):
    return rec(0x0203, struct.pack('<HHHd', row, col, xf, x))


g5 = rec(0x0809, struct.pack('<HHHH', 0x0500, 0x0005, 0x0DBB, 0x07CC)) + rec(0x0042, struct.pack('<H', 1252))
g5 += rec(0x003D, struct.pack('<HHHHHHHHH', 600, 210, 13020, 11445, 0x38, 0, 0, 1, 600)) + rec(0x0022, b'\0\0')
g5 += font5(200, 400) * 4 + font5(200, 700)
g5 += b''.join(xf5(0, 0, True) for _ in range(15)) + xf5(0, 0, False) + xf5(5, 0, False) + xf5(0, 14, False)
g5 += xf5(0, 2, False) + rec(0x0293, struct.pack('<HBB', 0x8000, 0, 0xFF))
bs_at = len(g5) + 4
g5 += rec(0x0085, struct.pack('<IBBB', 0, 0, 0, 6) + b'Styles') + rec(0x000A)
g5 = g5[:bs_at] + struct.pack('<I', len(g5)) + g5[bs_at + 4:]
s5 = rec(0x0809, struct.pack('<HHHH', 0x0500, 0x0010, 0x0DBB, 0x07CC)) + rec(0x0055, struct.pack('<H', 8))
s5 += rec(0x0200, struct.pack('<HHHHH', 0, 30, 0, 9, 0)) + label5(0, 0, 15, '!COLTOP')
s5 += b''.join(label5(1, c, 16, 'h') for c in range(1, 9)) + label5(2, 0, 15, '!DATALINE') + label5(3, 1, 15, 'w')
s5 += b''.join(number5(3, c, 17 if c == 6 else 18, 1) for c in range(2, 9)) + label5(4, 0, 15, '!')
s5 += b''.join(label5(5 + i, 0, 15, 'p' * 200) for i in range(20))
s5 += rec(0x023E, struct.pack('<HHHI', 0x0636, 0, 0, 0)) + rec(0x000A)
style5 = os.path.join(tmp, 'style5.xls')
with open(style5, 'wb') as f:
    f.write(compound('Book', g5 + s5))


# BIFF2: one plain sheet; a cell's attribute bytes name its XF record (first
# byte) and repeat its font (high bits of the second) and format (low bits):
# XF 1 "0.00", XF 2 "m/d/yy", XF 3 the bold font.
def cell2(row, col, xf):
    return struct.pack('<HHBBB', row, col, xf, {0: 0, 1: 1, 2: 2, 3: 0x40}[xf], 0)


def label2(row, col, xf, text):
    return rec(0x0004, cell2(row, col, xf) + bytes([len(text)]) + text.encode())


b2 = rec(0x0009, struct.pack('<HH', 2, 0x0010)) + rec(0x0000, struct.pack('<HHHH', 0, 4, 0, 9))
b2 += b''.join(rec(0x001E, bytes([len(f)]) + f) for f in (b'General', b'0.00', b'm/d/yy'))
b2 += b''.join(rec(0x0031, struct.pack('<HHB', 200, w, 5) + b'Arial') for w in (0, 1))
b2 += b''.join(rec(0x0043, bytes(x)) for x in ((0, 0, 0, 0), (0, 0, 1, 0), (0, 0, 2, 0), (1, 0, 0, 0)))
b2 += rec(0x0024, bytes([0, 8]) + struct.pack('<H', 10 * 256)) + label2(0, 0, 0, '!COLTOP')
b2 += b''.join(label2(1, c, 3, 'h') for c in range(1, 9)) + label2(2, 0, 0, '!DATALINE') + label2(3, 1, 0, 'w')
b2 += b''.join(rec(0x0003, cell2(3, c, 2 if c == 6 else 1) + struct.pack('<d', 1)) for c in range(2, 9))
b2 += rec(0x000A)
style2 = os.path.join(tmp, 'style2.xls')
with open(style2, 'wb') as f:
    f.write(b2)

styled = {}
for label, style in (('b5', style5), ('b2', style2)):
    out = os.path.join(tmp, 'ours48%s.xls' % label)
    r = subprocess.run([DCVCONV, '-o', '83=1000', '-S', style, '-x', '48:%s' % out, '54', src], capture_output=True,
                       text=True)
    check('write ' + label, [l for l in r.stdout.splitlines() if l.startswith('wrote') or l.startswith('error')],
          ['wrote 4'])
    styled[label] = out
with open(styled['b5'], 'rb') as f:
    head = f.read()
check('BIFF5 stream name', ('B\0o\0o\0k\0'.encode() in head, 'W\0o\0r\0k\0b\0'.encode() in head), (True, False))
check('BIFF2 plain file', open(styled['b2'], 'rb').read(4), b'\x09\x00\x04\x00')
want255 = [r[:4] + [r[4][:255]] for r in want_values]
# xlrd takes the BIFF5 BOF of 1996 for BIFF7
for label, version, xfs, date_fmt in (('b5', 70, (16, 18), 'm/d/yy'), ('b2', 21, (3, 1), 'm/d/yy')):
    b = xlrd.open_workbook(styled[label], formatting_info=True, logfile=open(os.devnull, 'w'))
    check(label + ' version', b.biff_version, version)
    s = b.sheet_by_index(0)
    check(label + ' names', s.row_values(0), ['AGE_GROUP', 'city', 'n', 'when', 'note'])
    vals = [[as_text(xlrd.xldate_as_datetime(c.value, b.datemode)) if c.ctype == xlrd.XL_CELL_DATE
             else None if c.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK) else as_text(c.value)
             for c in s.row(i)] for i in range(1, s.nrows)]
    check(label + ' values', vals, want255)
    check(label + ' date format', b.format_map[b.xf_list[s.cell(1, 3).xf_index].format_key].format_str, date_fmt)
    check(label + ' header and number XF', (s.cell(0, 0).xf_index, s.cell(1, 2).xf_index), xfs)
check('b5 sheet name', xlrd.open_workbook(styled['b5']).sheet_names(), ['ours48b5'])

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

# XLSX names whose proper case would be one name keep their own case, so that
# the columns stay apart read by name; the others are in proper case
clash_csv = os.path.join(tmp, 'clash.csv')
with open(clash_csv, 'w') as f:
    f.write('ab,AB,x,Xy,xY,age_group\n1,2,3,4,5,6\n')
clash = os.path.join(tmp, 'clash.xlsx')
subprocess.run([DCVCONV, '-x', '54:' + clash, '18', clash_csv], capture_output=True, check=True)
check('xlsx names kept apart', [c.value for c in openpyxl.load_workbook(clash).active[1]],
      ['ab', 'AB', 'X', 'Xy', 'xY', 'Age_Group'])
frame = pd.read_excel(clash)
check('xlsx names kept apart: the columns by name', [frame[n][0] if n in frame else None for n in ('ab', 'AB', 'Xy', 'xY')], [1, 2, 4, 5])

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
soffice('csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false', csvdir, *outs.values(), *styled.values())
for code, path in list(outs.items()) + [(48, p) for p in styled.values()]:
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
