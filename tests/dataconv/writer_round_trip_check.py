"""Values that random tables through the writers lost, each file opened in
pspp (and readstat where it shows the value):

- an SPSS system file keeps -0: the writer's compression gave it the code
  of a small whole number, which reads back as +0 (pspp showed 0);
- option 83 sets the widest string: a value of that many bytes is carried
  whole (the record slot held one byte less, so a 300-byte value under
  option 83 at 300, or a 32767-byte one at 32767, lost its last byte);
- an SPSS portable file holds strings of 255 bytes at most: a longer
  variable label or value label is cut to 255 at a whole character with a
  warning (pspp refused the whole file: "Bad string length 300");
- a SAS data set keeps the columns in the dictionary's order (pandas and
  readstat showed the numbers first, as the row holds them);
- delimited text: a field holding one quote character, as Python's csv
  module writes and reads it (four quotes between delimiters), is read as that
  character (the rest of the line went into it, the later fields missing);
- a dBASE field keeps 14 significant digits: a value it cannot give back is
  said (dbfread reads what was written);
- SAS transport and dBASE names cut to 8 or 10 characters or given a suffix
  are said, as the other writers say theirs (pandas and dbfread read the
  names written).
Usage: writer_round_trip_check.py DCVCONV"""
import csv
import ctypes
import io
import os
import shutil
import subprocess
import sys
import tempfile

import dbfread
import pandas as pd

import dcvlib

DCVCONV = os.path.abspath(sys.argv[1])
missing = [t for t in ('readstat', 'pspp', 'pspp-convert') if not shutil.which(t)]
if missing:
    print('FAIL %s not installed (scripts/install-deps --tests)' % ' and '.join(missing))
    sys.exit(1)
failures = []
tmp = tempfile.mkdtemp()


def check(label, got, want):
    if got != want:
        failures.append('%s: %r, wanted %r' % (label, got if len(repr(got)) < 300 else repr(got)[:300], want))


def run(*args):
    p = subprocess.run([DCVCONV] + [str(a) for a in args], capture_output=True)
    return p.returncode, p.stdout.decode('utf-8', 'replace'), p.stderr.decode('utf-8', 'replace')


def pspp_rows(path):
    """The records of a file as pspp-convert writes them to CSV."""
    out = path + '.csv'
    p = subprocess.run(['pspp-convert', path, out], capture_output=True, text=True)
    if p.returncode != 0:
        return 'pspp-convert: ' + (p.stderr or p.stdout).strip()
    with open(out, encoding='utf-8', newline='') as f:
        return list(csv.reader(f))[1:]


# --- an SPSS system file keeps the sign of zero
src = os.path.join(tmp, 'zeros.csv')
with open(src, 'w') as f:
    f.write('x\n-0\n0\n-0.0\n-1\n')
sav = os.path.join(tmp, 'zeros.sav')
check('zeros written', run('-x', '22:' + sav, 18, src)[0], 0)
check('pspp reads -0', pspp_rows(sav), [['-0'], ['0'], ['-0'], ['-1']])
p = subprocess.run(['readstat', sav, '-'], capture_output=True, text=True)
check('readstat reads -0', p.stdout.split('\n')[1:4], ['-0.000000', '0.000000', '-0.000000'])

# --- option 83: values of the full width
for width in (300, 32767):
    text = ''.join('abcdefghij'[k % 10] for k in range(width - 1)) + 'Z'
    src = os.path.join(tmp, 'wide%d.csv' % width)
    with open(src, 'w') as f:
        f.write('s,n\n%s,1\nb,2\n' % text)
    sav = os.path.join(tmp, 'wide%d.sav' % width)
    rc, _, err = run('-o', '83=%d' % width, '-x', '22:' + sav, 18, src)
    check('option 83 at %d: written without a cut' % width, (rc, 'cut' in err), (0, False))
    rows = pspp_rows(sav)
    check('option 83 at %d: pspp reads the whole value' % width,
          [(len(r[0]), r[0][-3:]) for r in rows] if isinstance(rows, list) else rows, [(width, text[-3:]), (1, 'b')])

# --- SPSS portable file: labels of more than 255 bytes
lib = dcvlib.load(DCVCONV)
lib.DCV_AddUserVar.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]
lib.DCV_SetVarLabel.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
lib.DCV_SetValueLabelExt.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_double]
lib.DCV_SetVarDouble.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_double)]
messages = []
keep = dcvlib.INFO_FN(lambda level, text, _n, _u: messages.append(text.decode('utf-8', 'replace')))
VARLABEL = 'Label ' + 'x' * 294                      # 300 bytes
VALLABEL = 'One ' + 'y' * 250 + 'é' + 'z' * 50       # the cut at 255 falls inside the é
por = os.path.join(tmp, 'labels.por')
h = lib.DCV_OpenEnvironment()
lib.DCV_SetInfoCallback(h, 1, (ctypes.c_uint64 * 2)(0, 0xFFFFFFFF), 0, 0, keep)
lib.DCV_InitUserDict(h, 1)
lib.DCV_AddUserVar(h, 0, b'q', 1, 8, 0)
lib.DCV_SetVarLabel(h, 0, VARLABEL.encode())
lib.DCV_SetNValueLabels(h, 0, 1)
lib.DCV_SetValueLabelExt(h, 0, None, VALLABEL.encode(), 1.0)
check('portable file opened', lib.DCV_OpenOutFile(h, 13, por.encode()), 0)
one = ctypes.c_double(1.0)
lib.DCV_SetVarDouble(h, 0, ctypes.byref(one))
lib.DCV_WriteRecord(h)
check('portable file closed', lib.DCV_CloseFiles(h), 0)
lib.DCV_CloseEnvironment(h)
check('pspp reads the portable file', pspp_rows(por), [['1']])
# the dictionary's texts are in capitals in a portable file
syntax = os.path.join(tmp, 'show.sps')
with open(syntax, 'w') as f:
    f.write("IMPORT FILE='%s'.\nDISPLAY LABELS.\nLIST.\n" % por)
p = subprocess.run(['pspp', '-O', 'format=csv', '-o', os.path.join(tmp, 'show.csv'), syntax], capture_output=True,
                   text=True)
shown = open(os.path.join(tmp, 'show.csv'), encoding='utf-8').read() if os.path.exists(
    os.path.join(tmp, 'show.csv')) else p.stdout + p.stderr
check('pspp shows the label cut to 255', VARLABEL.upper()[:255] in shown and VARLABEL.upper()[:256] not in shown, True)
check('the cuts are said', sorted(m for m in messages if 'cut to 255' in m), sorted([
    'WARNING: The label of variable q is 300 characters long; the SPSS portable file holds 255, so it is cut to 255 '
    'characters.',
    'WARNING: A value label of variable q is 306 characters long; the SPSS portable file holds 255, so it is cut to '
    '255 characters.']))
# the value label is cut before the é (its bytes 255 and 256), to 254 bytes:
# the length 8E/ in base 30, then the text in capitals
raw = open(por, 'rb').read().replace(b'\r\n', b'')
check('value label cut at a whole character', b'8E/ONE ' + b'Y' * 250 in raw, True)

# --- a SAS data set: the columns in their order
src = os.path.join(tmp, 'mixed.csv')
with open(src, 'w') as f:
    f.write('name,x,town,n\nann,1.5,oslo,7\nbob,2.5,rome,8\n')
sas = os.path.join(tmp, 'mixed.sas7bdat')
check('SAS data set written', run('-x', '38:' + sas, 18, src)[0], 0)
frame = pd.read_sas(sas, format='sas7bdat', encoding='utf-8')
check('pandas: the columns in order', (list(frame.columns), frame.values.tolist()),
      (['NAME', 'X', 'TOWN', 'N'], [['ann', 1.5, 'oslo', 7.0], ['bob', 2.5, 'rome', 8.0]]))
p = subprocess.run(['readstat', sas, '-'], capture_output=True, text=True)
check('readstat: the columns in order', p.stdout.split('\n')[:2], ['"NAME","X","TOWN","N"', '"ann",1.500000,"oslo",7.000000'])

# --- delimited text: fields of quote characters, written by Python's csv
VALUES = ['"', '""', '"a', 'a"', '"a"', '', 'x']
src = os.path.join(tmp, 'quotes.csv')
with open(src, 'w', newline='') as f:
    w = csv.writer(f, quoting=csv.QUOTE_ALL)
    w.writerow(['q', 'n'])
    for k, v in enumerate(VALUES):
        w.writerow([v, k])
names, rows = dcvlib.records(DCVCONV, 18, src)[:2]
check('quoted fields read as csv writes them', (names, [[c[1] for c in r] for r in rows]),
      (['q', 'n'], [[v, str(k)] for k, v in enumerate(VALUES)]))

# --- dBASE: fewer digits than the value has, said
src = os.path.join(tmp, 'digits.csv')
with open(src, 'w') as f:
    f.write('x,y\n0.5,0.1\n0.3333333333333333,2.25\n123456789.12345679,-1\n')
dbf = os.path.join(tmp, 'digits.dbf')
rc, _, err = run('-x', '2:' + dbf, 18, src)
check('dBASE written', rc, 0)
check('dBASE: rounded digits said once, for x only', [l for l in err.splitlines() if 'digits' in l], [
    'dcvconv: Warning: a value of variable X has more digits than its dBASE field keeps (14 significant); '
    '0.3333333333333333 is written as 0.33333333333333'])
check('dbfread reads the values written', [(r['X'], r['Y']) for r in dbfread.DBF(dbf)],
      [(0.5, 0.1), (0.33333333333333, 2.25), (123456789.12346, -1)])

# --- names cut or suffixed, said by the transport and dBASE writers
src = os.path.join(tmp, 'names.csv')
with open(src, 'w') as f:
    f.write('longvariablename_1,longvariablename_2,income,INCOME,a b\n1,2,3,4,5\n')
xpt = os.path.join(tmp, 'names.xpt')
rc, _, err = run('-x', '12:' + xpt, 18, src)
check('transport names said', [l for l in err.splitlines() if 'original name' in l], [
    'dcvconv: WARNING:The original name of var.[longvariablename_1][18] was changed to [LONGVARI][8]',
    'dcvconv: WARNING:The original name of var.[longvariablename_2][18] was changed to [LONGVAR1][8]',
    'dcvconv: WARNING:The original name of var.[INCOME][6] was changed to [INCOME1][7]'])
check('pandas reads the transport names', list(pd.read_sas(xpt, format='xport').columns),
      ['LONGVARI', 'LONGVAR1', 'INCOME', 'INCOME1', 'A_B'])
dbf = os.path.join(tmp, 'names.dbf')
rc, _, err = run('-x', '2:' + dbf, 18, src)
check('dBASE names said', [l for l in err.splitlines() if 'original name' in l], [
    'dcvconv: WARNING:The original name of var.[longvariablename_1][18] was changed to [LONGVARIAB][10]',
    'dcvconv: WARNING:The original name of var.[longvariablename_2][18] was changed to [LONGVARIAB][10]',
    'dcvconv: WARNING:The original name of var.[LONGVARIAB][10] was changed to [LONGVARIA0][10]',
    'dcvconv: WARNING:The original name of var.[INCOME][6] was changed to [INCOME0][7]'])
check('dbfread reads the dBASE names', dbfread.DBF(dbf).field_names, ['LONGVARIAB', 'LONGVARIA0', 'INCOME', 'INCOME0', 'A_B'])

shutil.rmtree(tmp, True)
if failures:
    print('FAIL\n' + '\n'.join(failures))
    sys.exit(1)
print('ok')
