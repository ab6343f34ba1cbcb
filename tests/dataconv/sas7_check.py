"""SAS 7 data sets written by readstat (from a Stata file pandas writes) are
read by dcvconv (code 38) with every name, label, value and missing value as
pandas' read_sas reads them.  Usage: sas7_check.py DCVCONV"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

DCVCONV = sys.argv[1]
if not shutil.which('readstat'):
    # scripts/install-deps installs it: without it nothing here is checked
    print('FAIL readstat is not installed (scripts/install-deps --tests)')
    sys.exit(1)
failures = []

rng = np.random.default_rng(80)
n = 3000  # several pages
x = rng.normal(0, 1e3, n) * 10.0 ** rng.integers(-30, 30, n)
x[rng.random(n) < 0.1] = np.nan
words = np.array(['', 'a', 'bb', 'ccc dd', 'x' * 20, "it's"])
frame = pd.DataFrame({'x': x, 'name': words[rng.integers(0, len(words), n)],
                      'k': rng.integers(-1000, 1000, n).astype(np.int32),
                      'y': rng.random(n)})
with tempfile.TemporaryDirectory() as d:
    dta, sas = os.path.join(d, 'a.dta'), os.path.join(d, 'a.sas7bdat')
    frame.to_stata(dta, write_index=False, variable_labels={'x': 'the x', 'name': 'a name'})
    subprocess.run(['readstat', dta, sas], check=True, capture_output=True)
    want = pd.read_sas(sas, encoding='latin-1')
    out = subprocess.run([DCVCONV, '38', sas], capture_output=True, text=True).stdout.splitlines()
    names = [l.split('\t')[2] for l in out if l.startswith('dict')]
    labels = [l.split('\t')[6] for l in out if l.startswith('dict')]
    rows = [[(int(c.split(':', 1)[0]), c.split(':', 1)[1]) for c in l.split('\t')[1:]]
            for l in out if l.startswith('rec')]
    if names != list(want.columns):
        failures.append('names %r, pandas %r' % (names, list(want.columns)))
    if labels != ['the x', 'a name', '', '']:
        failures.append('labels %r' % labels)
    if len(rows) != len(want):
        failures.append('%d records, pandas %d' % (len(rows), len(want)))
    for i, (row, (_, w)) in enumerate(zip(rows, want.iterrows())):
        for j, ((miss, text), col) in enumerate(zip(row, want.columns)):
            v = w[col]
            if col == 'name':
                if (text if not miss else '') != (v if isinstance(v, str) else ''):
                    failures.append('row %d %s: %r, pandas %r' % (i, col, text, v))
            elif isinstance(v, float) and math.isnan(v):
                if miss != 1:
                    failures.append('row %d %s: missing %d, pandas NaN' % (i, col, miss))
            elif miss or float(text) != v:
                failures.append('row %d %s: %d:%s, pandas %r' % (i, col, miss, text, v))
    if out and out[-1].split('\t')[:2] != ['end', '-1']:
        failures.append('last line %r' % out[-1])

for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
