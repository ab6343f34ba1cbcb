"""Epi Info (code 32) and MineSet (code 34) files: ours round-trip numbers,
text, dates and missing values and their data read in pandas (fixed-width,
tab-separated) with the same values; files built here by the layouts read
with their values; the byte cases of both formats run as tables.
Usage: epi_mineset_check.py DCVCONV"""
import atexit
import shutil
import datetime
import os
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = sys.argv[1]
failures = []
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)
DAY0 = datetime.date(1899, 12, 30)


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(code, path, *opts):
    out = subprocess.run([DCVCONV, *opts, code, path], capture_output=True, text=True)
    dic, rows, end = [], [], None
    for line in out.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            dic.append((f[2], int(f[3]), int(f[4])))
        elif f[0] == 'rec':
            rows.append([tuple(c.split(':', 1)) for c in f[1:]])
        elif f[0] == 'end' or line.startswith('error'):
            end = line
    return dic, rows, end


def write(name, data, mode='w'):
    p = os.path.join(tmp, name)
    with open(p, mode, newline='') as f:
        f.write(data)
    return p


def convert(csv, code, out):
    src = write('src.csv', csv)
    r = subprocess.run([DCVCONV, '-x', '%s:%s' % (code, out), '18', src], capture_output=True, text=True)
    check('write ' + out, r.stdout.splitlines()[-1:], ['wrote %d' % (csv.count('\n') - 1)])
    return src


def day(y, m, d):
    return str((datetime.date(y, m, d) - DAY0).days)


CSV = 'num,txt,when,n2\n1.5,abc,01/15/2024,3\n,hello world,,-7\n-2e10,x y,03/01/2000,\n'
WANT = [[('0', '1.5'), ('0', 'abc'), ('0', day(2024, 1, 15)), ('0', '3')],
        [('1', ''), ('0', 'hello world'), ('1', ''), ('0', '-7')],
        [('0', '-20000000000'), ('0', 'x y'), ('0', day(2000, 3, 1)), ('1', '')]]

# ------------------------------------------------------------ Epi Info: ours
rec = os.path.join(tmp, 'ours.rec')
convert(CSV, 32, rec)
dic, rows, _ = run('32', rec)
check('epi names', [d[0] for d in dic], ['NUM', 'TXT', 'WHEN', 'N2'])
check('epi round trip', rows, WANT)
lines = open(rec, 'rb').read().split(b'\r\n')
check('epi header line', lines[0], b'4 1')
check('epi record lines end in !', [l[-1:] for l in lines[5:8]], [b'!'] * 3)
# pandas reads the record lines as fixed-width text with the same values
widths = [int(l[36:40]) for l in lines[1:5]]
frame = pd.read_fwf(rec, widths=widths, skiprows=5, header=None, dtype=str, encoding='ascii')
check('epi in pandas', frame.fillna('').values.tolist(),
      [['1.5', 'abc', '01/15/2024', '3'], ['', 'hello world', '', '-7'], ['-20000000000.0', 'x y', '03/01/2000', '']])


def epi_field(name, typ, width, prompt=''):
    return ' %-11s%4d%4d%4d%4d%4d%4d%4d%4d %s\r\n' % (name, 1, 1, 14, 12, 1, typ, width, 15, prompt)


def epi(fields, records):
    return '%d\r\n' % len(fields) + ''.join(epi_field(*f) for f in fields) + ''.join(records)


# (label, fields, record lines, wanted rows)
long_rec = 'A' * 78 + '!\r\n' + 'B' * 22 + '!\r\n'
cases = (
    ('width 0 makes no variable; yes/no', [('ANS', 5, 1, 'Answer'), ('NOTE', 0, 0), ('N', 0, 3)],
     ['N  7!\r\n', '   8!\r\n', 'Y123!\r\n'], [[('0', '0'), ('0', '7')], [('1', ''), ('0', '8')], [('0', '1'), ('0', '123')]]),
    ('100 characters on two lines', [('S', 1, 100)], [long_rec], [[('0', 'A' * 78 + 'B' * 22)]]),
    ('78 characters, deleted by its 79th', [('S', 1, 78)], ['C' * 78 + '?\r\n', 'D' * 78 + '!\r\n'], [[('0', 'D' * 78)]]),
    ('deleted and blank records', [('S', 1, 2), ('N', 102, 6)], ['ab  1.25?\r\n', '        !\r\n', 'cd  12.5!\r\n'],
     [[('0', 'cd'), ('0', '12.5')]]),
    ('dates of both orders', [('D1', 2, 10), ('D2', 11, 10)], ['03/01/200001/03/2000!\r\n'],
     [[('0', day(2000, 3, 1)), ('0', day(2000, 3, 1))]]),
)
for label, fields, recs, want in cases:
    dic, rows, end = run('32', write('c.rec', epi(fields, recs)))
    check('epi ' + label, rows, want)
dic, _, _ = run('32', write('c.rec', epi(cases[0][1], [])))
check('epi names and widths', dic, [('ANS', 1, 1), ('N', 1, 3)])
check('epi prompt is the label', subprocess.run([DCVCONV, '32', write('c.rec', epi(cases[0][1], []))],
                                                  capture_output=True, text=True).stdout.split('\n')[0].split('\t')[-1],
      'Answer')
for typ in (4, 8, 13, 99):
    check('epi type %d refused' % typ, run('32', write('c.rec', epi([('X', typ, 2)], [])))[2],
          'error dict -1 unrecognized type in epi-info file (file: %s)' % os.path.join(tmp, 'c.rec'))
check('epi count not positive', run('32', write('c.rec', '0\r\n'))[2].startswith('error dict'), True)
# a record of exactly 78 characters is written as one line ending in "!"
out = os.path.join(tmp, 'w78.rec')
src = write('r78.rec', epi([('S', 1, 78)], ['x' * 78 + '!\r\n']))
subprocess.run([DCVCONV, '-x', '32:' + out, '32', src], capture_output=True)
check('epi 78 characters written on one line', open(out, 'rb').read().split(b'\r\n')[2:], [b'x' * 78 + b'!', b''])
out = os.path.join(tmp, 'num.rec')
convert('n,m\n1,2.25\n', 32, out)
lines = open(out, 'rb').read().split(b'\r\n')
w1 = int(lines[1][36:40])
check('epi numbers written right-justified', (lines[3][:w1].strip(), lines[3][w1 - 1:w1], lines[3][w1:]),
      (b'1', b'1', b'            2.25!'))

# ------------------------------------------------------------ MineSet: ours
base = os.path.join(tmp, 'ours')
convert(CSV.replace('x y', '"x\ty\\z"'), 34, base)
check('mineset files', (os.path.exists(base + '.schema'), os.path.exists(base + '.data')), (True, True))
schema = open(base + '.schema').read()
check('mineset schema fields', schema.split('\n')[:8],
      ['input   {', '\tfile "ours.data";', '', '\tdouble `num`;', '\tstring `txt`;', '\tdate `when`;', '\tint `n2`;', '\t}'])
data = open(base + '.data').read()
check('mineset escapes', data.split('\n')[2].split('\t')[1], 'x\\ty\\\\z')
dic, rows, _ = run('34', base + '.schema')
check('mineset names', [d[0] for d in dic], ['num', 'txt', 'when', 'n2'])
want = [[(m, v.split('.')[0] if i == 2 else v) for i, (m, v) in enumerate(r)] for r in WANT]
want[2][1] = ('0', 'x\\ty\\\\z')  # dcvconv prints a tab as \t and a backslash as \\
got = [[(m, v.split('.')[0] if i == 2 else v) for i, (m, v) in enumerate(r)] for r in rows]
check('mineset round trip', got, want)
frame = pd.read_csv(base + '.data', sep='\t', header=None, na_values=['?'], keep_default_na=False)
check('mineset in pandas', frame.iloc[:, 0].tolist()[::2] + frame.iloc[:, 3].tolist()[:2], [1.5, -2e10, 3, -7])
check('mineset dates in pandas', frame.iloc[:, 2].tolist()[::2], ['01/15/2024 00:00:00', '03/01/2000 00:00:00'])
def mineset(schema, data, name='m'):
    write(name + '.schema', schema)
    write(name + '.data', data)
    return run('34', os.path.join(tmp, name + '.schema'))


# (label, schema body, data, wanted dictionary, wanted rows)
cases = (
    ('int and integer', 'input {\n\tfile "other.data";\n\tint age;\n\tinteger n;\n}\n', '1\t2\n?\t3\n',
     [('age', 1, 12), ('n', 1, 12)], [[('0', '1'), ('0', '2')], [('1', ''), ('0', '3')]]),
    ('fixedString and grave accents', 'input {\n\tfixedString(20) `long name`;\n\tstring s;\n}\n', 'a b\tc\n',
     [('long name', 2, 20), ('s', 2, 255)], [[('0', 'a b'), ('0', 'c')]]),
    ('separator', "input {\n\toptions separator ',';\n\tdouble x;\n\tdate d;\n}\n", '2.5,01/02/2003 04:05:06\n',
     [('x', 1, 12), ('d', 16, 12)], None),
)
for label, sch, dat, wdic, wrows in cases:
    dic, rows, end = mineset(sch, dat)
    check('mineset ' + label, [(a, b, c) for a, b, c in dic], wdic)
    if wrows is not None:
        check('mineset rows ' + label, rows, wrows)
d = (datetime.datetime(2003, 1, 2, 4, 5, 6) - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
check('mineset date-time', abs(float(mineset(cases[2][1], cases[2][2])[1][0][1][1]) - d) < 1e-7, True)
# escaped tab, line feed and backslash come back, and are escaped again
mineset('input {\n\tstring s;\n\tint n;\n}\n', 'one\\ntwo\\\\\\tx\t1\n', 'nl')
out = os.path.join(tmp, 'nl2')
subprocess.run([DCVCONV, '-x', '34:' + out, '34', os.path.join(tmp, 'nl.schema')], capture_output=True)
check('mineset escapes undone', run('34', os.path.join(tmp, 'nl.schema'))[1], [[('0', 'one\\ntwo\\\\\\tx'), ('0', '1')]])
check('mineset escapes written', open(out + '.data').read(), 'one\\ntwo\\\\\\tx\t1\n')
check('mineset enum refused', mineset('input {\n\tenum e;\n}\n', '')[2], 'error dict -1 Feature not supported: enum (file: %s)' % os.path.join(tmp, 'm.schema'))
check('mineset arrays refused', mineset('input {\n\tint a[3];\n}\n', '')[2], 'error dict -1 Arrays not supported (file: %s)' % os.path.join(tmp, 'm.schema'))
write('m.schema', 'input {\n\tint a;\n}\n')
os.remove(os.path.join(tmp, 'm.data'))
check('mineset data file missing', run('34', os.path.join(tmp, 'm.schema'))[2], 'error dict -1 Cannot open data file: %s (file: %s)' % (os.path.join(tmp, 'm.data'), os.path.join(tmp, 'm.schema')))

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
