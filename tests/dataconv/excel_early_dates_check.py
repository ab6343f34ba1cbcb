"""Dates of January and February 1900 in Excel files.  Excel's 1900 date
system counts a 29 February 1900, so its serials 1 to 59 are one below the
day numbers from 30 December 1899 and serial 60 is a day that never was;
from 1 March 1900 the two agree.  A workbook openpyxl writes is read by us
(XLSX 54, and the .xls LibreOffice makes of it, 48) as openpyxl reads it;
dates read from delimited text and written as XLSX, BIFF8 and BIFF2 come
back from openpyxl and from Excel's serials (openpyxl's conversion of the
numbers xlrd finds) as the dates they were.  LibreOffice counts those two
months from 30 December 1899 and shows them a day early, so it is asked
only about dates on which it and Excel agree (from 1 March 1900, and the
ones before 1900 that only LibreOffice shows).
Usage: excel_early_dates_check.py DCVCONV"""
import datetime as dt
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.utils.datetime import from_excel
import xlrd

DCVCONV = sys.argv[1]
EPOCH = dt.datetime(1899, 12, 30)
failures = []


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def day(v):
    """Day number of a date or date-time, as our driver prints it."""
    if not isinstance(v, dt.datetime):
        v = dt.datetime(v.year, v.month, v.day)
    d = v - EPOCH
    return round(d.days + d.seconds / 86400, 9)


def records(code, path):
    """The values read, as numbers rounded below a hundredth of a second."""
    out = subprocess.run([DCVCONV, str(code), path], capture_output=True, text=True)
    return [[round(float(c.split(':', 1)[1]), 9) for c in l.split('\t')[1:]] for l in out.stdout.splitlines()
            if l.startswith('rec')]


def soffice(target, outdir, path):
    env = dict(os.environ, HOME=tmp)
    subprocess.run(['soffice', '--headless', '--convert-to', target, '--outdir', outdir, path],
                   capture_output=True, env=env, timeout=240)


DATES = [dt.date(1900, 1, 1), dt.date(1900, 1, 15), dt.date(1900, 2, 28), dt.date(1900, 3, 1),
         dt.date(1900, 3, 2), dt.date(2024, 2, 29), dt.date(1899, 12, 31), dt.date(1899, 6, 1)]
STAMPS = [dt.datetime(1900, 1, 1, 6), dt.datetime(1900, 2, 28, 18), dt.datetime(1900, 3, 1, 12),
          dt.datetime(1900, 1, 31, 0, 30), dt.datetime(1900, 2, 27, 23), dt.datetime(2000, 1, 1, 1),
          dt.datetime(1899, 12, 31, 12), dt.datetime(1899, 6, 1, 3)]
tmp = tempfile.mkdtemp()

# --- reading: openpyxl's workbook (Excel's serials), and LibreOffice's .xls of it
book = os.path.join(tmp, 'early.xlsx')
wb = openpyxl.Workbook()
ws = wb.active
ws.append(['d', 'stamp'])
for d, s in zip(DATES[:6], STAMPS[:6]):
    ws.append([d, s])
ws.append([60, 60.5])  # the 29 February 1900 of Excel: openpyxl reads 28 February
ws.cell(ws.max_row, 1).number_format = 'yyyy-mm-dd'
ws.cell(ws.max_row, 2).number_format = 'yyyy-mm-dd hh:mm'
wb.save(book)
want = [[day(c.value) for c in r] for r in openpyxl.load_workbook(book).active.iter_rows(min_row=2)]
check('openpyxl itself', want[:6], [[day(d), day(s)] for d, s in zip(DATES[:6], STAMPS[:6])])
check('xlsx read', records(54, book), want)
soffice('xls', tmp, book)
check('xls read', records(48, os.path.join(tmp, 'early.xls')), want)

# --- writing: dates from delimited text into the three Excel writers
src = os.path.join(tmp, 'in.csv')
with open(src, 'w') as f:
    f.write('id,d,stamp\n')
    for i, (d, s) in enumerate(zip(DATES, STAMPS)):
        f.write('%d,%02d/%02d/%04d,%02d/%02d/%04d %02d:%02d:00\n' % (i + 1, d.month, d.day, d.year, s.month, s.day,
                                                                    s.year, s.hour, s.minute))
rows = [[i + 1, dt.datetime(d.year, d.month, d.day), s] for i, (d, s) in enumerate(zip(DATES, STAMPS))]
excel = [r for r in rows if r[1] >= dt.datetime(1900, 1, 1)]  # the dates Excel has
outs = {}
for code, name in ((54, 'o.xlsx'), (48, 'o48.xls'), (7, 'o7.xls')):
    out = os.path.join(tmp, name)
    r = subprocess.run([DCVCONV, '-x', '%d:%s' % (code, out), '18', src], capture_output=True, text=True)
    check('write %d' % code, [l for l in r.stdout.splitlines() if l.startswith(('wrote', 'error'))],
          ['wrote %d' % len(rows)])
    outs[code] = out
    # all but 31 December 1899, which is serial 0, "0 January 1900" to Excel
    # and 30 December 1899 to LibreOffice and to us
    check('%d read back' % code, [r for r in records(code, out) if r[0] != 7],
          [[i, day(d), day(s)] for i, d, s in rows if i != 7])
got = [[c.value for c in r] for r in openpyxl.load_workbook(outs[54]).active.iter_rows(min_row=2)]
check('openpyxl reads our xlsx', got[:len(excel)], excel)
for code in (48, 7):
    s = xlrd.open_workbook(outs[code], logfile=open(os.devnull, 'w')).sheet_by_index(0)
    got = [[int(s.cell_value(i, 0))] + [from_excel(s.cell_value(i, j)) for j in (1, 2)]
           for i in range(1, len(excel) + 1)]
    check('Excel serials of our %d' % code, got, excel)
# LibreOffice: the dates on which it agrees with Excel, and the ones before 1900
for code, path in outs.items():
    d = os.path.join(tmp, 'csv%d' % code)
    soffice('csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false', d, path)
    base = os.path.join(d, os.path.splitext(os.path.basename(path))[0] + '.csv')
    if not os.path.exists(base):
        failures.append('LibreOffice did not read code %d' % code)
        continue
    lines = open(base).read().splitlines()[1:]
    shown = [l.split(',')[1] for l in lines]
    check('LibreOffice %d dates' % code, [shown[i] for i in (3, 4, 5, 7)],
          ['03/01/1900', '03/02/1900', '02/29/2024', '06/01/1899'])

if failures:
    print('kept', tmp)
    print('\n'.join(failures))
    sys.exit(1)
shutil.rmtree(tmp)
print('ok')
