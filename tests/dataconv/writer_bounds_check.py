"""Values and counts at the edges of what a writer's file holds, each output
opened in an outside tool (or read record by record here):

- an Excel workbook keeps every double bit for bit (xlrd): a value one unit
  below a hundredth (2.579999999999999) and the largest doubles are written
  as NUMBER cells, not as RK words that read back as 2.58 or infinity;
- an older Excel worksheet (BIFF2) holds rows 0 to 65535: 65535 records
  below the name row are written whole (the names stay on row 0), one more
  is refused with the Part's message and leaves no file (the 65536th record
  used to land on row 0, over the names);
- a dBASE II table counts its records in 16 bits: 65535 are written and
  counted, one more is refused and leaves no file (the count wrapped);
- a Stata/SE file holds at most 32767 variables (its count is 16-bit):
  more are refused and leave no file (70000 made a file pandas could not
  read), 32767 are written and read back by pandas;
- an SPSS system file: -1.7976931348623157e+308 is the file's system-missing
  value, so it is written as missing with a warning (pspp shows it missing,
  the other values kept); a text column that asks for more than 16 decimals
  gets a format pspp takes without a complaint, the value kept;
- integer columns typed from the first lines of a text file meet a larger
  value later: the Paradox writer refuses it, the JMP writer writes it as
  missing with a warning, the SAS data set writer says its shortened column
  loses digits (pandas reads what it holds);
- an existing output this process may not write is refused with the
  library's message, and is left as it was (the staged rename replaced it).
Usage: writer_bounds_check.py DCVCONV"""
import atexit
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import pandas as pd
import xlrd

DCVCONV = os.path.abspath(sys.argv[1])
failures = []
tmp = tempfile.mkdtemp()
os.chmod(tmp, 0o755)  # the read-only case runs as another user when run by the superuser
atexit.register(shutil.rmtree, tmp, True)


def check(label, got, want):
    if got != want:
        failures.append('%s: %r, wanted %r' % (label, got, want))


def run(*args, **kw):
    p = subprocess.run([DCVCONV] + [str(a) for a in args], capture_output=True, text=True, **kw)
    lines = [l for l in p.stdout.splitlines() if not l.startswith('dict')]
    return p.returncode, ' '.join(lines), p.stderr


def bits(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


# --- Excel workbook: every double read back as it was
VALUES = [2.579999999999999, 1.7976931348623157e308, -1.7976931348623157e308, 1.23, 12.345, 0.1, 5e-324,
          123.0, 2.6399999999999992, 1e306 * 1.7, 536870911.0, -0.5]
csv = os.path.join(tmp, 'v.csv')
with open(csv, 'w') as f:
    f.write('v\n' + ''.join(repr(v) + '\n' for v in VALUES))
xls = os.path.join(tmp, 'v.xls')
check('workbook written', run('-x', '48:' + xls, 18, csv)[:2], (0, 'wrote %d' % len(VALUES)))
if os.path.exists(xls):
    got = [c.value for c in xlrd.open_workbook(xls).sheet_by_index(0).col(0)][1:]
    check('workbook values bit for bit', [hex(bits(g)) for g in got], [hex(bits(v)) for v in VALUES])


# --- older Excel worksheet: 16-bit rows
def biff2_cells(path):
    """(row, column, kind) of every cell record, read from the record
    stream: 2-byte type, 2-byte length, body (row and column first)."""
    data = open(path, 'rb').read()
    cells, k = [], 0
    while k + 4 <= len(data):
        typ, n = struct.unpack_from('<HH', data, k)
        if typ in (0x0001, 0x0003, 0x0004, 0x0005):
            row, col = struct.unpack_from('<HH', data, k + 4)
            cells.append((row, col, typ))
            if typ == 0x0004 and row == 0:
                ln = data[k + 11]
                cells[-1] = (row, col, data[k + 12:k + 12 + ln].decode('latin-1'))
        k += 4 + n
    return cells


for n, ok in ((65535, True), (65536, False)):
    src = os.path.join(tmp, 'rows%d.csv' % n)
    with open(src, 'w') as f:
        f.write('a,b\n' + ''.join('%d,%d.5\n' % (i, i) for i in range(n)))
    out = os.path.join(tmp, 'rows%d.xls' % n)
    rc, said, _ = run('-x', '7:' + out, 18, src)
    if ok:
        check('%d records to BIFF2' % n, (rc, said), (0, 'wrote %d' % n))
        cells = biff2_cells(out) if os.path.exists(out) else []
        check('%d records: row 0 holds the names' % n, [c for c in cells if c[0] == 0], [(0, 0, 'a'), (0, 1, 'b')])
        check('%d records: last row' % n, max(c[0] for c in cells) if cells else None, 65535)
        check('%d records: every record has its row' % n, len(cells), 2 * (n + 1))
    else:
        check('%d records to BIFF2 refused' % n, (rc, said), (1, 'error transfer -3 Too many records for Excel'))
        check('%d records leave no file' % n, os.path.exists(out), False)

# --- dBASE II: a 16-bit record count (the header read here: the count at
# byte 1, the record length at byte 6, 521 header bytes, the end mark)
for n, ok in ((65535, True), (65536, False)):
    src = os.path.join(tmp, 'rows%d.csv' % n)
    out = os.path.join(tmp, 'rows%d.dbf' % n)
    rc, said, _ = run('-x', '5:' + out, 18, src)
    if ok:
        check('%d records to dBASE II' % n, (rc, said), (0, 'wrote %d' % n))
        data = open(out, 'rb').read() if os.path.exists(out) else b'\0' * 8
        count, reclen = struct.unpack_from('<H', data, 1)[0], struct.unpack_from('<H', data, 6)[0]
        check('%d records: the header count' % n, count, n)
        check('%d records: the file holds them' % n, (len(data) - 521 - 1) / max(reclen, 1), n)
        check('%d records: lines of the last record' % n, data[-1 - reclen:-1].split(), [b'%d' % (n - 1), b'%d.5' % (n - 1)])
    else:
        check('%d records to dBASE II refused' % n, (rc, said),
              (1, 'error transfer -3 A dBASE II table holds at most 65535 records'))
        check('%d dBASE II records leave no file' % n, os.path.exists(out), False)

# --- Stata/SE: at most 32767 variables
for n, ok in ((32767, True), (32768, False), (70000, False)):
    src = os.path.join(tmp, 'wide%d.csv' % n)
    with open(src, 'w') as f:
        f.write(','.join('c%d' % i for i in range(n)) + '\n' + ','.join(str(i % 100) for i in range(n)) + '\n')
    out = os.path.join(tmp, 'wide%d.dta' % n)
    rc, said, _ = run('-V', 2, '-x', '14:' + out, 18, src)
    if ok:
        check('%d variables to Stata/SE' % n, (rc, said), (0, 'wrote 1'))
        if rc == 0:
            back = pd.read_stata(out)
            check('%d variables read by pandas' % n, (back.shape, int(back.iloc[0, n - 1])), ((1, n), (n - 1) % 100))
    else:
        check('%d variables to Stata/SE refused' % n, (rc, said),
              (1, 'error out Too many variables for output file type  -- The limit is 32767 variables.'))
        check('%d variables leave no file' % n, os.path.exists(out), False)

# --- SPSS system file: the system-missing value, and wide decimals
pspp = shutil.which('pspp-convert')
if not pspp:
    failures.append('pspp-convert is not installed (scripts/install-deps --tests)')
else:
    spv = [1.5, -1.7976931348623157e308, 2.2250738585072014e-308, 1.7976931348623157e308, -2.5]
    src = os.path.join(tmp, 'spss.csv')
    with open(src, 'w') as f:
        f.write('v\n' + ''.join(repr(v) + '\n' for v in spv))
    sav = os.path.join(tmp, 'spss.sav')
    rc, said, err = run('-x', '22:' + sav, 18, src)
    check('SPSS written', (rc, said), (0, 'wrote 5'))
    check('SPSS says the system-missing value', err.count('which an SPSS system file cannot hold'), 1)
    back = os.path.join(tmp, 'spss_back.csv')
    p = subprocess.run([pspp, sav, back], capture_output=True, text=True)
    check('pspp reads the file without a complaint', (p.returncode, p.stdout + p.stderr), (0, ''))
    if os.path.exists(back):
        rows = open(back).read().split('\n')[1:6]
        got = [float(r) if r.strip() else None for r in rows]
        check('pspp values', got, [1.5, None, 2.2250738585072014e-308, 1.7976931348623157e308, -2.5])

# --- integer columns typed from the first lines (-l 3) meeting a later,
# larger value: Paradox refuses it (its short field kept the low 16 bits),
# JMP writes it as missing with a warning (it wrapped: 70000 read 4464),
# a SAS data set says that its shortened column loses digits
late = os.path.join(tmp, 'late.csv')
with open(late, 'w') as f:
    f.write('a,b\n1,x\n2,y\n70000,z\n-3000000000,w\n')
db = os.path.join(tmp, 'late.db')
rc, said, _ = run('-l', 3, '-x', '10:' + db, 18, late)
check('Paradox refuses a value beyond its short field', (rc, said),
      (1, 'error transfer -2 The value of variable <a> cannot be stored in its Paradox field'))
check('Paradox leaves no file', os.path.exists(db), False)
jmp = os.path.join(tmp, 'late.jmp')
rc, said, err = run('-l', 3, '-x', '35:' + jmp, 18, late)
check('JMP written', (rc, said), (0, 'wrote 4'))
check('JMP says the values beyond its column', err.count('beyond the whole numbers -32766 to 32767'), 1)
rc, said, _ = run(35, jmp)
check('JMP values', said.replace('\t', ' '), 'rec 0:1 0:x rec 0:2 0:y rec 1: 0:z rec 1: 0:w end -1 4')
sas = os.path.join(tmp, 'late.sas7bdat')
rc, said, err = run('-l', 3, '-x', '38:' + sas, 18, late)
check('SAS data set written', (rc, said), (0, 'wrote 4'))
check('SAS data set says the digits lost', err.count('4-byte numeric column of the SAS data set'), 1)
if rc == 0:
    check('SAS values (pandas)', list(pd.read_sas(sas)['A']), [1.0, 2.0, 70000.0, -2999998464.0])
rc, said, err = run('-l', 0, '-x', '38:' + sas, 18, late)
check('SAS data set typed from every line', (rc, said, err), (0, 'wrote 4', ''))
if rc == 0:
    check('SAS values typed from every line (pandas)', list(pd.read_sas(sas)['A']), [1.0, 2.0, 70000.0, -3e9])

# --- an existing output this process may not write
ro_dir = os.path.join(tmp, 'ro')
os.mkdir(ro_dir)
os.chmod(ro_dir, 0o777)
target = os.path.join(ro_dir, 'kept.dta')
with open(target, 'w') as f:
    f.write('old text\n')
os.chmod(target, 0o444)
small = os.path.join(ro_dir, 'in.csv')
with open(small, 'w') as f:
    f.write('a,b\n1,2\n')
os.chmod(small, 0o644)
kw = {}
if os.getuid() == 0:
    # the superuser writes any file: the check runs as nobody
    nobody = 65534
    os.chown(target, nobody, nobody)
    kw = dict(user=nobody, group=nobody, extra_groups=[])
rc, said, _ = run('-x', '14:' + target, 18, small, **kw)
check('read-only output refused (%s)' % said, (rc, 'Cannot open output file: %s.' % target in said), (1, True))
check('read-only output kept', open(target, 'rb').read(), b'old text\n')
check('read-only output: nothing beside it', sorted(os.listdir(ro_dir)), ['in.csv', 'kept.dta'])

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
