"""Dates and date-times read from delimited text and written to SPSS system
and portable files, SAS transport files, SAS 7 data sets and Stata files,
each read back by readstat or pandas and compared with the seconds
Python's datetime works out: dates before 1582 and 1900, after 2100, year 1
and 9999, 29 February 2000, a missing date, and times with fractions of a
second, which must arrive as the decimal they were written (3723.5 s, not
3723.4999994 s).
Usage: date_fractions_check.py DCVCONV"""
import csv
import datetime as dt
import os
import shutil
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = sys.argv[1]
if not shutil.which('readstat'):
    print('FAIL readstat not installed (scripts/install-deps --tests)')
    sys.exit(1)
failures = []
D, T = dt.date, dt.datetime
ROWS = [(D(1899, 1, 2), T(1899, 1, 2, 10, 20, 30, 250000)),
        (D(1899, 12, 31), T(1899, 12, 29, 23, 59, 59)),
        (D(1582, 3, 4), T(1582, 10, 10, 12, 0, 0)),
        (D(2101, 6, 7), T(2101, 6, 7, 1, 2, 3, 500000)),
        None,
        (D(2000, 2, 29), T(2000, 2, 29, 0, 0, 0, 125000)),
        (D(9999, 12, 31), T(9999, 12, 31, 23, 59, 58, 750000)),
        (D(1, 1, 1), T(1, 1, 1, 0, 0, 1)),
        (D(2038, 1, 19), T(2038, 1, 19, 3, 14, 7, 990000))]


def text(r):
    if r is None:
        return ',,'
    d, t = r
    frac = ('.%06d' % t.microsecond).rstrip('0') if t.microsecond else ''
    return '%02d/%02d/%04d,%02d/%02d/%04d %02d:%02d:%02d%s' % (
        d.month, d.day, d.year, t.month, t.day, t.year, t.hour, t.minute, t.second, frac)


def seconds(t, epoch):
    x = t - epoch
    return x.days * 86400 + x.seconds + x.microseconds / 1e6


with tempfile.TemporaryDirectory() as tmp:
    src = os.path.join(tmp, 'in.csv')
    with open(src, 'w') as f:
        f.write('id,d,dt\n')
        for i, r in enumerate(ROWS):
            f.write('%d,%s\n' % (i + 1, text(r)))
    for code, name, epoch, day_unit in ((22, 'o.sav', T(1582, 10, 14), 86400), (13, 'o.por', T(1582, 10, 14), 86400),
                                        (12, 'o.xpt', T(1960, 1, 1), 1), (38, 'o.sas7bdat', T(1960, 1, 1), 1)):
        out = os.path.join(tmp, name)
        r = subprocess.run([DCVCONV, '-x', '%d:%s' % (code, out), '18', src], capture_output=True, text=True)
        if 'wrote %d' % len(ROWS) not in r.stdout:
            failures.append('%s: %s %s' % (name, r.stdout[-200:], r.stderr[-200:]))
            continue
        dump = os.path.join(tmp, name + '.csv')
        subprocess.run(['readstat', '-f', out, dump], check=True, capture_output=True)
        got = list(csv.reader(open(dump)))[1:]
        for row, g in zip(ROWS, got):
            if row is None:
                want = ['', '']
            else:
                want = [seconds(T.combine(row[0], dt.time()), epoch) / (86400 // day_unit) * 1.0,
                        seconds(row[1], epoch)]
                g = [float(x) for x in g[1:]]
                if g != want:
                    failures.append('%s: %s read back as %r, wanted %r' % (name, text(row), g, want))
                continue
            if g[1:] != want:
                failures.append('%s: missing read back as %r' % (name, g[1:]))
    # Stata keeps milliseconds since 1960
    out = os.path.join(tmp, 'o.dta')
    subprocess.run([DCVCONV, '-x', '14:%s' % out, '18', src], check=True, capture_output=True)
    st = pd.read_stata(out)
    for row, d, t in zip(ROWS, st['d'], st['dt']):
        if row is None:
            if not (pd.isna(d) and pd.isna(t)):
                failures.append('o.dta: missing read back as %r %r' % (d, t))
        elif d.date() != row[0] or getattr(t, 'to_pydatetime', lambda: t)() != row[1]:
            failures.append('o.dta: %s read back as %s %s' % (text(row), d, t))

if failures:
    print('FAIL\n' + '\n'.join(failures))
    sys.exit(1)
print('ok')
