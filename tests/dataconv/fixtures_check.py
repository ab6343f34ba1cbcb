"""Delimited files written by pandas, Python's csv module and LibreOffice are read by
dcvconv with every name, value, date and missing cell equal to what pandas'
read_csv makes of the same file.  Usage: fixtures_check.py DCVCONV"""
import atexit
import shutil
import csv
import datetime
import math
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

DCVCONV = sys.argv[1]
failures = []


def run(path, *opts):
    out = subprocess.run([DCVCONV, '-l', '0', *opts, '18', path], capture_output=True, text=True)
    names, types, rows = [], [], []
    for line in out.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            names.append(f[2].replace('\\t', '\t').replace('\\\\', '\\'))
            types.append(int(f[3]))
        elif f[0] == 'rec':
            rows.append([(int(c.split(':', 1)[0]), c.split(':', 1)[1]) for c in f[1:]])
        elif f[0] == 'error':
            failures.append('%s: %s' % (path, line))
    return names, types, rows


def day_number(text):
    d = datetime.datetime.strptime(text, '%m/%d/%Y').date()
    return d.toordinal() - 693594


def compare(label, path, frame, *opts):
    names, types, rows = run(path, *opts)
    if names != list(frame.columns):
        failures.append('%s: names %r != %r' % (label, names, list(frame.columns)))
        return
    if len(rows) != len(frame):
        failures.append('%s: %d records, pandas %d' % (label, len(rows), len(frame)))
        return
    for i, (row, (_, want)) in enumerate(zip(rows, frame.iterrows())):
        for j, ((miss, text), w) in enumerate(zip(row, want)):
            where = '%s: row %d column %s' % (label, i, names[j])
            if isinstance(w, float) and math.isnan(w):
                if miss != 1:
                    failures.append('%s: expected missing, got %r' % (where, text))
                continue
            if miss:
                failures.append('%s: unexpected missing (%r)' % (where, w))
            elif types[j] == 2:
                if text != str(w):
                    failures.append('%s: %r != %r' % (where, text, w))
            elif types[j] == 4:
                if float(text) != day_number(str(w)):
                    failures.append('%s: day %s != %s' % (where, text, w))
            elif float(text) != float(w):
                failures.append('%s: %r != %r' % (where, text, w))


def read(path, **kw):
    return pd.read_csv(path, keep_default_na=False, na_values=[''], **kw)


rng = random.Random(78)
tmp = tempfile.mkdtemp(prefix='dcvfix')
atexit.register(shutil.rmtree, tmp, True)

# pandas: quotes, embedded delimiters and quotes, dates, empty cells
n = 60
frame = pd.DataFrame({
    'id': range(1, n + 1),
    'name': [rng.choice(['Smith, J', 'O"Neil', 'plain', 'a  b', 'x;y']) for _ in range(n)],
    'value': [round(rng.uniform(-1e4, 1e4), rng.randint(0, 6)) for _ in range(n)],
    'when': [datetime.date(rng.randint(1600, 2400), rng.randint(1, 12), rng.randint(1, 28)).strftime('%m/%d/%Y')
             for _ in range(n)],
    'maybe': [rng.choice([1.5, 2.25, None, -3.125]) for _ in range(n)],
})
frame.loc[3, 'value'] = np.nan
frame.loc[7, 'name'] = None
p = os.path.join(tmp, 'pandas.csv')
frame.to_csv(p, index=False, quoting=csv.QUOTE_NONNUMERIC)
compare('pandas quoted', p, read(p))
p2 = os.path.join(tmp, 'pandas_min.csv')
frame.drop(columns=['name']).to_csv(p2, index=False)
compare('pandas minimal', p2, read(p2))

# csv module: tab and semicolon delimited
rows = [['code', 'label', 'amount']] + [
    [str(i), rng.choice(['red', 'green blue', 'with;semi', 'q"uote']), '%.3f' % rng.uniform(0, 100)]
    for i in range(40)]
for delim, opt in (('\t', 'tab'), (';', ';')):
    p = os.path.join(tmp, 'csv_%d.txt' % ord(delim))
    with open(p, 'w', newline='') as f:
        csv.writer(f, delimiter=delim).writerows(rows)
    compare('csv %r' % delim, p, read(p, sep=delim), '-d', opt)

# day numbers of dates from 1600 to 2400 (February 29 included) against
# date.toordinal() - 693594
days = [datetime.date(1600, 1, 1) + datetime.timedelta(days=rng.randrange(292194)) for _ in range(3000)]
days += [datetime.date(y, 2, 29) for y in (1600, 2000, 2004, 2400)]
p = os.path.join(tmp, 'days.csv')
with open(p, 'w') as f:
    f.write('n,d\n' + ''.join('%d,%d/%d/%d\n' % (i, d.month, d.day, d.year) for i, d in enumerate(days)))
_, types, rows = run(p)
if types != [1, 4] or [float(r[1][1]) for r in rows] != [d.toordinal() - 693594 for d in days]:
    failures.append('day numbers differ from toordinal() - 693594')

# LibreOffice headless (--convert-to csv of a workbook it wrote; the small
# file is kept with the tests, as LibreOffice is too heavy for every run)
p = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures', 'libreoffice.csv')
compare('libreoffice', p, read(p))

if failures:
    print('\n'.join(failures[:40]))
    print('%d failures' % len(failures))
    sys.exit(1)
print('ok')
