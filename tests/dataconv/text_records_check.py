"""Text formats: Triple-S output as its published standard reads it, and
comma-separated records whose quoted fields hold line ends.

- Triple-S: the definition declares the encoding its bytes are in, so a
  parser that honours the declaration (Python's XML parser) reads the labels
  as written; the comma-separated data are in the same encoding; a date of
  9999-12-31 that the writer writes comes back from its own reader.
- CSV: pandas writes fields holding line feeds (and CR LF records); each
  quoted field runs to its closing quote, doubled quotes inside.
Usage: text_records_check.py DCVCONV"""
import csv
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import pandas as pd

import dcvlib

DCVCONV = sys.argv[1]
lib = dcvlib.load(DCVCONV)
failures = []


def check(what, got, want):
    if got != want:
        failures.append('%s: %r, wanted %r' % (what, got, want))


with tempfile.TemporaryDirectory() as d:
    p = lambda n: os.path.join(d, n)
    # --- CSV with line ends inside quoted fields
    texts = ['line one\nline two', 'say "hi"\nand, bye', 'plain', '', 'tail\n']
    pd.DataFrame({'k': range(1, 6), 's': texts, 'x': [1.5, 2.5, 3.5, 4.5, 5.5]}).to_csv(p('nl.csv'), index=False)
    names, rows, lines = dcvlib.records(DCVCONV, 18, p('nl.csv'))
    check('CSV names', names, ['k', 's', 'x'])
    check('CSV records', [(r[0][1], r[1][1] if not r[1][0] else '', r[2][1]) for r in rows],
          [(str(k), s, str(x)) for k, s, x in zip(range(1, 6), texts, [1.5, 2.5, 3.5, 4.5, 5.5])])
    pd.DataFrame({'k': [1, 2], 's': ['a\r\nb', 'c']}).to_csv(p('crlf.csv'), index=False, lineterminator='\r\n')
    names, rows, lines = dcvlib.records(DCVCONV, 18, p('crlf.csv'))
    check('CSV CR LF records', [r[1][1] for r in rows], ['a\r\nb', 'c'])

    # --- Empty fields: each is a missing value in its own column, as pandas
    # reads the file; option 11 set to 1 still combines runs of commas.
    cars = 'car,speed,dist\na,4,2\ng,,34\nh,15,\n,,\nk,7,9\n'
    open(p('cars.csv'), 'w').write(cars)
    df = pd.read_csv(p('cars.csv'), keep_default_na=False, na_values=[''])
    want = [[(1, '') if not isinstance(v, str) and pd.isna(v) else (0, v if isinstance(v, str) else '%g' % v)
             for v in row] for row in df.itertuples(index=False)]
    names, rows, lines = dcvlib.records(DCVCONV, 18, p('cars.csv'))
    check('CSV empty fields', rows, want)
    names, rows, lines = dcvlib.records(DCVCONV, 18, p('cars.csv'), '-o', '11=1')
    check('CSV runs combined by option 11', rows[1], [(0, 'g'), (0, '34'), (1, '')])

    # --- Years: one or two digits take the century rule (below 20: 20xx);
    # a year written with more digits is the year as written.
    dates = [('01/01/0001', datetime.date(1, 1, 1)), ('12/31/0099', datetime.date(99, 12, 31)),
             ('2/3/999', datetime.date(999, 2, 3)), ('3/7/04', datetime.date(2004, 3, 7)),
             ('1/1/01', datetime.date(2001, 1, 1)), ('5/6/45', datetime.date(1945, 5, 6)),
             ('01/15/2024', datetime.date(2024, 1, 15))]
    with open(p('years.csv'), 'w') as f:
        f.write('k,when\n' + ''.join('%d,%s\n' % (i, d) for i, (d, _) in enumerate(dates)))
    names, rows, lines = dcvlib.records(DCVCONV, 18, p('years.csv'))
    check('years', [r[1] for r in rows],
          [(0, str((want - datetime.date(1899, 12, 30)).days)) for _, want in dates])

    # --- Triple-S: labels and texts beyond ASCII, dates to the year 9999
    if not shutil.which('pspp'):
        failures.append('pspp is not installed (scripts/install-deps --tests)')
    else:
        sps = p('s.sps')
        with open(sps, 'w', encoding='utf-8') as f:
            f.write("""data list list /k (f8.0) s (a24) dd (adate10).
begin data
1 "drei ä" 12/31/9999
2 "grün € Ωμέγα" 01/01/2000
3 "漢字" 02/29/2024
end data.
variable labels s 'Größe €'.
save outfile='s.sav'.
""")
        subprocess.run(['pspp', sps], cwd=d, check=True, capture_output=True)
        moved, _, err = dcvlib.convert(lib, 22, p('s.sav'), 57, p('s.sss'))
        check('Triple-S written', (moved, err), (3, ''))
        root = ET.parse(p('s.sss')).getroot()  # honours the XML declaration
        enc = open(p('s.sss'), 'rb').read().split(b'?>')[0].decode('ascii')
        labels = [v.findtext('label') for v in root.iter('variable')]
        check('Triple-S labels', labels[1], 'Größe €')
        data = [f for f in os.listdir(d) if f.startswith('s.') and f not in ('s.sss', 's.sav', 's.sps')]
        codec = 'utf-8' if 'UTF-8' in enc.upper() else 'latin-1'
        with open(p(data[0]), encoding=codec, newline='') as f:
            got = [row for row in csv.reader(f)]
        check('Triple-S data', [r[1] for r in got], ['drei ä', 'grün € Ωμέγα', '漢字'])
        check('Triple-S dates', [r[2] for r in got], ['99991231', '20000101', '20240229'])
        _, rows, _ = dcvlib.records(DCVCONV, 57, p('s.sss'))
        check('Triple-S read back', [(r[1][1], r[2]) for r in rows],
              [(t, (0, str((datetime.date(*ymd) - datetime.date(1899, 12, 30)).days)))
               for t, ymd in [('drei ä', (9999, 12, 31)), ('grün € Ωμέγα', (2000, 1, 1)), ('漢字', (2024, 2, 29))]])

for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
