"""Values that conversions used to change, checked with the outside tools.

- SPSS portable files from pspp: 2^-1074 and 2^-1022 and their neighbours
  read as the base-30 rule gives them (worked out exactly with fractions).
- SPSS system files: the user-missing values pspp declares come back from
  our writer as pspp declared them (values, ranges, LOWEST and HIGHEST), and
  the data keep the missing values themselves.
- Stata %tc: date-times from pspp written to the millisecond (pandas).
- Times read from text are stored as they are: CSV to SAS 7 read by pandas,
  to SPSS read by pspp.
- dBASE numbers too large or too small for plain digits keep their %g text
  (read by dbfread); a value that fits no field form is refused.
Usage: values_kept_check.py DCVCONV"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction

import pandas as pd

import dcvlib

DCVCONV = sys.argv[1]
if not shutil.which('pspp'):
    # scripts/install-deps installs it: without it nothing here is checked
    print('FAIL pspp is not installed (scripts/install-deps --tests)')
    sys.exit(1)
lib = dcvlib.load(DCVCONV)
failures = []


def check(what, got, want):
    if got != want:
        failures.append('%s: %r, wanted %r' % (what, got, want))


def pspp(d, text):
    path = os.path.join(d, 'run.sps')
    with open(path, 'w') as f:
        f.write(text)
    r = subprocess.run(['pspp', path], capture_output=True, text=True, cwd=d)
    if r.returncode != 0:
        failures.append('pspp: %s' % r.stdout[-600:])
    return r.stdout


def base30(text):
    """The value of a portable-file number by the base-30 rule, exactly."""
    digits = '0123456789ABCDEFGHIJKLMNOPQRST'
    neg = text.startswith('-')
    text = text.lstrip('-')
    exp = 0
    for sign in '+-':
        if sign in text:
            text, e = text.split(sign)
            exp = int(e, 30) * (1 if sign == '+' else -1)
    whole, _, frac = text.partition('.')
    m = int((whole + frac) or '0', 30)
    v = Fraction(m) * Fraction(30) ** (exp - len(frac))
    return -v if neg else v


with tempfile.TemporaryDirectory() as d:
    p = lambda n: os.path.join(d, n)
    # --- portable file: the tiniest doubles
    values = ['2**(-1074)', '2**(-1022)', '3*2**(-1074)', '2**(-1023)', '1e-300', '1e-295', '123.5', '-2**(-1070)']
    pspp(d, 'data list free /k.\nbegin data\n%s\nend data.\ncompute x = 0.\n%s\nexport outfile=\'t.por\'.\n' % (
        '\n'.join(str(i) for i in range(len(values))),
        '\n'.join('if k = %d x = %s.' % (i, v) for i, v in enumerate(values))))
    text = open(p('t.por'), 'rb').read().replace(b'\r\n', b'').decode('ascii')
    data = text[text.index('F', text.index('/X')):]  # the data after the dictionary
    tokens = [t for t in data[1:].rstrip('Z').split('/') if t][1::2]  # x of each (k, x) pair
    want = [float(base30(t)) for t in tokens]
    _, rows, _ = dcvlib.records(DCVCONV, 13, p('t.por'))
    check('portable values (tokens %s)' % tokens, [None if r[1][0] else float(r[1][1]) for r in rows], want)
    if want[:2] != [2.0 ** -1074, 2.2250738585072039e-308]:
        failures.append('fixture: pspp wrote %r' % tokens[:2])

    # --- system file: user-missing values
    pspp(d, """data list free /a b c e (f8.0).
begin data
1 99 -9 5
99 2 3 -9
-9 -9 100 7
4 5 6 1000
end data.
missing values a (99, -9) b (lo thru 0) c (100 thru hi, 3) e (1 thru 5).
save outfile='m.sav'.
""")
    moved, _, err = dcvlib.convert(lib, 22, p('m.sav'), 22, p('o.sav'))
    check('sav written', (moved, err), (4, ''))
    out = pspp(d, "get file='o.sav'.\ndisplay dictionary.\nwrite outfile='o.txt' /a b c e (4f8.0).\nexecute.\n")
    for name, spec in [('a', '99; -9'), ('b', 'LOWEST THRU 0'), ('c', '100 THRU HIGHEST; 3'), ('e', '1 THRU 5')]:
        row = [l for l in out.splitlines() if l.startswith('|%s ' % name)]
        cells = ' '.join(l.split('|')[-2].strip() for l in out.splitlines()[out.splitlines().index(row[0]):][:3]
                         if l.startswith('|')) if row else ''
        got = ' '.join(cells.split())
        # the table may break a cell over lines; the rest of the row is empty then
        if not got.startswith(spec):
            failures.append('missing values of %s: %r, wanted %r' % (name, got, spec))
    with open(p('o.txt')) as f:
        got = [[int(x) for x in l.split()] for l in f]
    check('data with user-missing values', got, [[1, 99, -9, 5], [99, 2, 3, -9], [-9, -9, 100, 7], [4, 5, 6, 1000]])

    # --- Stata %tc from pspp date-times
    pspp(d, """data list fixed /k 1 (f) w 3-22 (datetime).
begin data
1 01-JAN-1960 00:00:01
2 31-DEC-1999 23:59:59
3 29-FEB-2024 12:34:56
end data.
save outfile='tc.sav'.
""")
    moved, _, err = dcvlib.convert(lib, 22, p('tc.sav'), 14, p('tc.dta'))
    got = pd.read_stata(p('tc.dta'))['w'].tolist()
    check('Stata %tc', got, [pd.Timestamp('1960-01-01 00:00:01'), pd.Timestamp('1999-12-31 23:59:59'),
                             pd.Timestamp('2024-02-29 12:34:56')])

    # --- times read from text: stored as they are
    with open(p('t.csv'), 'w') as f:
        f.write('k,when,t\n1,01/01/1960 00:00:00.5,00:00:01\n2,01/01/1960 23:59:59.999,23:59:59.999\n'
                '3,12/31/1999 23:59:59,12:00:00.25\n')
    moved, _, err = dcvlib.convert(lib, 18, p('t.csv'), 38, p('t.sas7bdat'))
    back = pd.read_sas(p('t.sas7bdat'))
    check('CSV date-times to SAS', back['WHEN'].tolist(), [pd.Timestamp('1960-01-01 00:00:00.5'),
                                                           pd.Timestamp('1960-01-01 23:59:59.999'),
                                                           pd.Timestamp('1999-12-31 23:59:59')])
    check('CSV times to SAS (seconds)', back['T'].tolist(), [1.0, 86399.999, 43200.25])
    moved, _, err = dcvlib.convert(lib, 18, p('t.csv'), 22, p('t.sav'))
    pspp(d, "get file='t.sav'.\nwrite outfile='t.txt' /when (datetime24.3) ' ' t (time12.3).\nexecute.\n")
    with open(p('t.txt')) as f:
        got = [' '.join(l.split()) for l in f]
    check('CSV times to SPSS', got, ['01-JAN-1960 00:00:00.500 00:00:01.000', '01-JAN-1960 23:59:59.999 23:59:59.999',
                                     '31-DEC-1999 23:59:59.000 12:00:00.250'])

    # --- dBASE: numbers beyond plain digits keep their %g text
    import dbfread  # python3-dbfread (scripts/install-deps --tests)
    nums = [1e300, -1e300, 2.0 ** -1074, 2.0 ** -1022, 1.5, -0.25, 123456789.125, 8.98e307, 1e-7, 0.1]
    pd.DataFrame({'x': nums}).to_stata(p('n.dta'), write_index=False, version=114)
    moved, _, err = dcvlib.convert(lib, 14, p('n.dta'), 3, p('n.dbf'))
    check('dbf written', (moved, err), (len(nums), ''))
    # the field text as dBASE readers parse it: the %.14g (negative: %.13g) of each value
    want = [float('%.14g' % v if v >= 0 else '%.13g' % v) for v in nums]
    got = [r['X'] for r in dbfread.DBF(p('n.dbf'))]
    check('dBASE numbers read by dbfread', got, want)
    _, rows, _ = dcvlib.records(DCVCONV, 3, p('n.dbf'))
    check('dBASE numbers read back', [None if r[0][0] else float(r[0][1]) for r in rows], want)

for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
