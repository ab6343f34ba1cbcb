"""SPSS portable files written by dcvconv (output code 13): the bytes of the
header, the variable records, the numbers in base 30 and the line layout;
the file reads in pspp-convert and readstat with every value and label of
its source, and back through our reader with dates too.
Usage: por_write_check.py DCVCONV"""
import atexit
import shutil
import csv
import os
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = sys.argv[1]
failures = []
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(path, *opts, code='13'):
    out = subprocess.run([DCVCONV, *opts, code, path], capture_output=True, text=True)
    dic, rows, end = [], [], None
    for line in out.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            dic.append((f[2], int(f[3]), f[6] if len(f) > 6 else ''))
        elif f[0] == 'rec':
            rows.append([tuple(c.split(':', 1)) for c in f[1:]])
        elif f[0] in ('end', 'error'):
            end = f
    return dic, rows, end


def convert(src, code, name):
    out = os.path.join(tmp, name)
    r = subprocess.run([DCVCONV, '-x', '13:' + out, code, src], capture_output=True, text=True)
    if 'error' in r.stdout or r.returncode:
        failures.append('convert %s: %s' % (src, r.stdout))
    return out


def pspp_sav(name, syntax):
    path = os.path.join(tmp, name + '.sav')
    sps = os.path.join(tmp, name + '.sps')
    with open(sps, 'w') as f:
        f.write(syntax + "SAVE OUTFILE='%s'.\n" % path)
    subprocess.run(['pspp', '-O', 'format=txt', '-o', os.devnull, sps], check=True, stdout=subprocess.DEVNULL)
    return path


def body(data):
    """The text of the file without its line ends."""
    return data.replace(b'\r\n', b'')


# ------------------------------------------------------------ one variable: the exact text
p = pspp_sav('age', "DATA LIST FREE /a (F8.2).\nBEGIN DATA\n45\nEND DATA.\nVARIABLE LABELS a 'Age'.\n")
data = open(convert(p, '22', 'age.por'), 'rb').read()
text = body(data)
lines = data.split(b'\r\n')
check('splash', text[:200], b'ASCII SPSS PORT FILE'.ljust(40) * 5)
TABLE = (b'0' * 64 + b'0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'
         + b' .<(+0&[]!$*);^-/|,%_>?`:#@\'="000000~' + b'0' * 21 + b'{}\\' + b'0' * 69)
check('character table', text[200:456], TABLE)
check('signature and date', (text[456:467], text[467:475].isdigit()), (b'SPSSPORTA8/', True))
check('time', (text[475:477], text[477:483].isdigit()), (b'6/', True))
check('line layout', ([len(x) for x in lines[:-1]] == [80] * (len(lines) - 1), len(lines[-1]), data[80:82],
                      data.endswith(b'\r\n')), (True, 80, b'\r\n', False))
tail = text[483:]
check('product', tail[:11], b'18/DATACONV')
tail = tail[11:]
check('dictionary and record', tail[:34], b'41/5A/70/1/A5/9/2/5/9/2/C3/AGEF1F/')
check('Z to the end', set(lines[-1][lines[-1].index(b'F1F/') + 4:]), {ord('Z')})

# ------------------------------------------------------------ numbers, strings, labels, missing values
SYNTAX = """DATA LIST FREE /x (F12.4) s (A8).
BEGIN DATA
1.5 'ab'
45 ''
900 'Mixed Cs'
0.5 'x'
-2 'y'
. 'z'
0 'q'
1e-20 'w'
123456.789 'v'
END DATA.
VARIABLE LABELS x 'Some x'.
VALUE LABELS x 1.5 'one and a half' /s 'ab' 'the ab'.
"""
p = pspp_sav('mix', SYNTAX)
out = convert(p, '22', 'mix.por')
text = body(open(out, 'rb').read())
data_part = text[text.index(b'F', text.index(b'THE AB')) + 1:]
# each record: the number, then the string blank-padded to its width (8)
WANT = [(b'1.F/', b'8/ab      '), (b'1F/', b'8/        '), (b'1+2/', b'8/Mixed Cs'), (b'.F/', b'8/x       '),
        (b'-2/', b'8/y       '), (b'*.', b'8/z       '), (b'0/', b'8/q       ')]
check('data text', data_part[:len(b''.join(a + b for a, b in WANT))], b''.join(a + b for a, b in WANT))
check('names and labels', (b'1/X' in text, b'6/SOME X' in text, b'E/ONE AND A HALF' in text,
                           b'8/ab      6/THE AB' in text), (True,) * 4)

src_rows = run(p, code='22')[1]
ours = run(out)[1]
check('our reader', ours[:7] + ours[8:], src_rows[:7] + src_rows[8:])
r = subprocess.run(['pspp-convert', '-O', 'csv', out, out + '.csv'], capture_output=True, text=True)
with open(out + '.csv', newline='') as f:
    got = list(csv.reader(f))
check('pspp names', got[0], ['X', 'S'])
for i, (row, src) in enumerate(zip(got[1:], src_rows)):
    want_x = float(src[0][1]) if src[0][0] == '0' else None
    got_x = float(row[0]) if row[0].strip() else None
    ok = (want_x is None and got_x is None) or (want_x is not None and got_x is not None and
                                                abs(got_x - want_x) <= 1e-4 * max(1, abs(want_x)))
    check('pspp row %d' % i, (ok, row[1].rstrip()), (True, src[1][1]))
check('pspp rows', len(got) - 1, len(src_rows))
dump = subprocess.run(['readstat', out, '-'], capture_output=True).stdout.decode('latin-1').splitlines()
rs = list(csv.reader(dump))
# readstat stops at the small value's fraction with an exponent (pspp reads it)
check('readstat values', [float(x[0]) if x[0] else None for x in rs[1:8]],
      [float(c[0][1]) if c[0][0] == '0' else None for c in src_rows[:7]])
check('readstat strings', [x[1] for x in rs[1:8]], [c[1][1] for c in src_rows[:7]])
sps = os.path.join(tmp, 'dict.sps')
with open(sps, 'w') as f:
    f.write("IMPORT FILE='%s'.\nDISPLAY DICTIONARY.\n" % out)
shown = subprocess.run(['pspp', '-O', 'format=txt', '-o', '-', sps], capture_output=True, text=True).stdout
cells = [[c.strip() for c in line.split('|')[1:-1]] for line in shown.splitlines()]
check('pspp value labels', (['SOME X   1.50', 'ONE AND A HALF'] in cells, ['S        ab', 'THE AB'] in cells),
      (True, True))
# the small value keeps ten base-30 digits
check('1e-20', abs(float(ours[7][0][1]) / 1e-20 - 1) < 1e-12, True)

# ------------------------------------------------------------ strings shorter than their width
# pspp (its IMPORT command) and readstat read every value as written,
# whatever came before it.
texts = ['a', 'abcde', 'ab', '', 'b', 'abcd']
csvp = os.path.join(tmp, 'short.csv')
pd.DataFrame({'k': range(1, 7), 's': texts}).to_csv(csvp, index=False)
out = convert(csvp, '18', 'short.por')
sps = os.path.join(tmp, 'short.sps')
with open(sps, 'w') as f:
    f.write("IMPORT FILE='%s'.\nSAVE TRANSLATE /OUTFILE='%s.csv' /TYPE=CSV /FIELDNAMES.\n" % (out, out))
subprocess.run(['pspp', '-O', 'format=txt', '-o', os.devnull, sps], check=True, stdout=subprocess.DEVNULL)
with open(out + '.csv', newline='', encoding='latin-1') as f:
    got = list(csv.reader(f))
check('short strings: pspp', [row[1].rstrip() for row in got[1:]], texts)
rs = list(csv.reader(subprocess.run(['readstat', out, '-'], capture_output=True).stdout.decode().splitlines()))
check('short strings: readstat', [row[1] for row in rs[1:]], texts)
check('short strings: our reader', [row[1] for row in run(out)[1]], [('0', x) for x in texts])

# ------------------------------------------------------------ names and dates, from delimited text
frame = pd.DataFrame({'2x': [1, 2], 'a_b__': [3, 4], 'when': ['01/15/2024', '03/01/2000']})
csvp = os.path.join(tmp, 'names.csv')
frame.to_csv(csvp, index=False)
out = convert(csvp, '18', 'names.por')
dic, rows, end = run(out)
check('legal names', [d[0] for d in dic], ['@2X', 'A_B', 'WHEN'])
src_dic, src_rows, _ = run(csvp, code='18')
check('date type', [d[1] for d in dic], [d[1] for d in src_dic])
check('dates read back', rows, src_rows)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
