"""OSIRIS data sets (code 36, read): dictionaries of EBCDIC card images built
here by the layout (texts converted by dd's "ebcdic" conversion, the inverse
of its "ascii" one), with data in EBCDIC or ASCII beside them; multiple
responses, implied decimals, missing-data codes and damaged dictionaries.
Usage: osiris_check.py DCVCONV"""
import atexit
import shutil
import os
import struct
import subprocess
import sys
import tempfile

DCVCONV = sys.argv[1]
failures = []
tmp = tempfile.mkdtemp()
atexit.register(shutil.rmtree, tmp, True)


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def ebcdic(text):
    return subprocess.run(['dd', 'conv=ebcdic', 'status=none'], input=text.encode('ascii'), capture_output=True).stdout


def run(path, *opts):
    out = subprocess.run([DCVCONV, *opts, '36', path], capture_output=True, text=True)
    dic, rows, end = [], [], None
    for line in out.stdout.splitlines():
        f = line.split('\t')
        if f[0] == 'dict':
            dic.append((f[2], int(f[3]), int(f[4]), int(f[5]), f[6]))
        elif f[0] == 'rec':
            rows.append([tuple(c.split(':', 1)) for c in f[1:]])
        elif f[0] == 'end' or line.startswith('error'):
            end = line
    return dic, rows, end


def t_card(number, start, width, dec=0, responses=1, character=False, label='', miss1='', miss2=''):
    c = bytearray(ebcdic(' ' * 80))
    c[0:1] = ebcdic('T')
    struct.pack_into('>H', c, 2, number)
    c[4] = 1 if character else 0
    c[5] = 1 if responses > 1 else 0
    c[6:29] = ebcdic(label.ljust(23))
    struct.pack_into('>HHBH', c, 30, start, width, dec, responses)
    c[37:40] = bytes(3)
    c[40:47] = ebcdic(miss1.rjust(7))
    c[47:54] = ebcdic(miss2.rjust(7))
    return bytes(c)


def l_card(entries, kind='L'):
    text = kind.ljust(12) + ''.join(code.rjust(3) + label.ljust(8) + '   ' for code, label in entries)
    return ebcdic(text.ljust(80))


def dictionary(cards):
    return struct.pack('>i', 1) + bytes(76) + b''.join(cards)


def write(name, data):
    p = os.path.join(tmp, name)
    with open(p, 'wb') as f:
        f.write(data)
    return p


CARDS = [t_card(1, 1, 4, dec=2, label='Income'), t_card(2, 10, 2, responses=3, label='Choices'),
         l_card([('1', 'MALE'), ('2', 'FEMALE')]), t_card(3, 5, 3, character=True),
         t_card(4, 16, 3, miss1='99', miss2='0', label='Score'), t_card(5, 19, 2, responses=0)]
# columns: 1-4 income, 5-7 text, 10-15 three responses of 2, 16-18 score
RECORDS = ['1234ABC  010203 -5', '12.3xy   04  06 99', '    Z    070809  7']
WANT = [[('0', '12.34'), ('0', '1'), ('0', '2'), ('0', '3'), ('0', 'ABC'), ('1', '')],
        [('0', '%.17g' % 12.3), ('0', '4'), ('1', ''), ('0', '6'), ('0', 'xy'), ('1', '')],
        [('1', ''), ('0', '7'), ('0', '8'), ('0', '9'), ('0', 'Z'), ('0', '7')]]
DICT = [('V1', 1, 4, 2, 'Income'), ('V2R1', 1, 2, 0, 'Choices'), ('V2R2', 1, 2, 0, 'Choices'),
        ('V2R3', 1, 2, 0, 'Choices'), ('V3', 2, 3, 0, ''), ('V4', 1, 3, 0, 'Score')]

for label, data, ends in (('EBCDIC', lambda r: ebcdic(r), b''), ('ASCII with line feeds', lambda r: r.encode(), b'\n'),
                          ('ASCII with CR LF', lambda r: r.encode(), b'\r\n')):
    d = write('x.dic', dictionary(CARDS))
    write('x.dat', b''.join(data(r) + ends for r in RECORDS))
    dic, rows, end = run(d)
    check(label + ': dictionary', dic, DICT)
    check(label + ': records', (rows, end), (WANT, 'end\t-1\t3'))
# Data files cut short: the end of the file part way through a record (not
# at a record's end, nor at a stray line end or end mark) is an error that
# names the data file; at a record's end the records before it are read.
cut_msg = 'end\t-2\t%d\tError reading OSIRIS data file ' + os.path.join(tmp, 'x.dat') + \
    ': the file ends part way through record %d'
d = write('x.dic', dictionary(CARDS))
lf = b''.join(r.encode() + b'\n' for r in RECORDS)
eb = b''.join(ebcdic(r) for r in RECORDS)
for label, data, rows in (('LF, the last line end gone', lf[:56], 3), ('LF, cut after record 2', lf[:38], 2),
                          ('LF, record 2 without its line end', lf[:37], 2), ('LF, a stray line end', lf + b'\n', 3),
                          ('LF, 1 byte of record 3', lf[:39], -2), ('LF, half of record 3', lf[:48], -2),
                          ('LF, half of record 2', lf[:28], -1), ('EBCDIC, cut after record 2', eb[:36], 2),
                          ('EBCDIC, half of record 3', eb[:45], -2), ('EBCDIC, an end mark', eb + b'\x1a', 3)):
    write('x.dat', data)
    got_rows, end = run(d)[1:]
    if rows > 0:
        check('cut data, ' + label, (got_rows, end), (WANT[:rows], 'end\t-1\t%d' % rows))
    else:
        check('cut data, ' + label, (got_rows, end), (WANT[:-rows], cut_msg % (-rows, 1 - rows)))
# x.data wins over x.dat
write('x.data', b''.join(r.encode() for r in RECORDS[:1]))
check('x.data is read first', run(d)[1], WANT[:1])
os.remove(os.path.join(tmp, 'x.data'))
# option 4 = 2: no user missing values
check('option 4 = 2', run(d, '-o', '4=2')[1][0][5], ('0', '-5'))
# damaged dictionaries
for label, cards, msg in (('first record', None, 'error dict -1 Error reading dictionary'),
                          ('start column 0', [t_card(1, 0, 2)], 'error dict -1 Invalid OSIRIS dictionary: variable 1 has column 0 and width 2'),
                          ('width 0', [t_card(1, 1, 0)], 'error dict -1 Invalid OSIRIS dictionary: variable 1 has column 1 and width 0'),
                          ('33 responses', [t_card(1, 1, 1, responses=33)], 'error dict -1 Internal error too many responses')):
    data = struct.pack('>i', 2) + bytes(76) if cards is None else dictionary(cards)
    check('refused: ' + label, run(write('x.dic', data))[2], msg + ' (file: %s)' % os.path.join(tmp, 'x.dic'))
os.remove(os.path.join(tmp, 'x.dat'))
check('no data file', run(write('x.dic', dictionary(CARDS)))[2], 'error dict -1 Cannot open data file: %s (file: %s)' % (os.path.join(tmp, 'x.dat'), os.path.join(tmp, 'x.dic')))

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
