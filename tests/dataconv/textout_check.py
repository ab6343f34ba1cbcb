"""A pandas-made CSV converted by dcvconv to delimited text (code 18) reads in
pandas' read_csv with every value, date and missing cell; to fixed-column text
(code 19) its .SCH schema reads it back unchanged and pandas' read_fwf with the
schema's widths agrees; to an HTML table (code 31) xmllint accepts it.
Usage: textout_check.py DCVCONV"""
import datetime
import math
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

DCVCONV = sys.argv[1]
failures = []


def dcv(*args):
    return subprocess.run([DCVCONV, '-l', '0', *args], capture_output=True, text=True).stdout


def records(text):
    return [line for line in text.splitlines() if line.startswith(('dict', 'rec', 'end'))]


tmp = tempfile.mkdtemp()
try:
    rng = np.random.default_rng(7)
    n = 40
    frame = pd.DataFrame({
        'id': np.arange(n),
        'x': np.round(rng.normal(size=n) * 1000, 3),
        'when': [datetime.date(1990, 1, 1) + datetime.timedelta(days=int(d))
                 for d in rng.integers(0, 20000, n)],
        'txt': ['v%d' % i for i in range(n)],
    })
    frame.loc[3, 'x'] = np.nan
    frame['when'] = pd.to_datetime(frame['when'])
    frame.loc[5, 'when'] = pd.NaT
    frame.loc[7, 'txt'] = 'a "quoted", <b> & </b>'
    frame.loc[8, 'txt'] = 'semi;colon'
    src = os.path.join(tmp, 'src.csv')
    frame.to_csv(src, index=False, date_format='%m/%d/%Y')

    # code 18
    out = os.path.join(tmp, 'out.csv')
    r = dcv('-x', '18:' + out, '18', src)
    if not r.startswith('wrote') and 'wrote %d' % n not in r:
        failures.append('code 18: %s' % r)
    back = pd.read_csv(out)
    if list(back.columns) != list(frame.columns):
        failures.append('code 18 names %r' % list(back.columns))
    for i in range(n):
        for c in ['id', 'x']:
            a, b = frame.loc[i, c], back.loc[i, c]
            if (isinstance(a, float) and math.isnan(a)) != (isinstance(b, float) and math.isnan(b)) or \
                    (not (isinstance(a, float) and math.isnan(a)) and a != b):
                failures.append('code 18 row %d %s: %r != %r' % (i, c, a, b))
        a = frame.loc[i, 'when']
        b = back.loc[i, 'when']
        if pd.isna(a):
            if not (isinstance(b, float) and math.isnan(b)):
                failures.append('code 18 row %d date %r not missing' % (i, b))
        elif datetime.datetime.strptime(b, '%m/%d/%Y') != a:
            failures.append('code 18 row %d date %r != %r' % (i, b, a))
        if back.loc[i, 'txt'] != frame.loc[i, 'txt']:
            failures.append('code 18 row %d txt %r' % (i, back.loc[i, 'txt']))
    if not os.path.exists(os.path.join(tmp, 'out.SCH')):
        failures.append('code 18: no out.SCH')

    # code 19: the schema reads it back unchanged; read_fwf with its widths agrees
    fixed = os.path.join(tmp, 'fixed.txt')
    r = dcv('-x', '19:' + fixed, '18', src)
    want = records(dcv('18', src))
    got = records(dcv('19', fixed))
    want_recs = [l for l in want if l.startswith('rec')]
    got_recs = [l for l in got if l.startswith('rec')]
    if want_recs != got_recs:
        diff = [(a, b) for a, b in zip(want_recs, got_recs) if a != b][:3]
        failures.append('code 19 read back differs (%d vs %d): %r' % (len(want_recs), len(got_recs), diff))
    fields = []
    for line in open(os.path.join(tmp, 'fixed.SCH')):
        if line.lower().startswith('field'):
            name, typ, width, dec, start = line.split('=', 1)[1].strip().split(',')
            fields.append((name, typ, int(width), int(start)))
    colspecs = [(s, s + w) for _, _, w, s in fields]
    fwf = pd.read_fwf(fixed, colspecs=colspecs, names=[f[0] for f in fields], header=None)
    for i in range(n):
        a, b = frame.loc[i, 'x'], fwf.loc[i, 'x']
        if not ((math.isnan(a) and math.isnan(b)) or a == b):
            failures.append('read_fwf row %d x: %r != %r' % (i, a, b))
        if fwf.loc[i, 'id'] != frame.loc[i, 'id']:
            failures.append('read_fwf row %d id' % i)
        if fwf.loc[i, 'txt'] != frame.loc[i, 'txt']:
            failures.append('read_fwf row %d txt %r' % (i, fwf.loc[i, 'txt']))

    # code 31
    html = os.path.join(tmp, 'out.html')
    dcv('-x', '31:' + html, '18', src)
    x = subprocess.run(['xmllint', '--html', '--noout', html], capture_output=True, text=True)
    if x.returncode != 0 or x.stderr:
        failures.append('xmllint: %s' % x.stderr[:300])
    text = open(html).read()
    if '&lt;b&gt; &amp; &lt;/b&gt;' not in text or not text.endswith('</TABLE>\n</HTML>\n'):
        failures.append('html escaping or trailer wrong')
finally:
    shutil.rmtree(tmp)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
