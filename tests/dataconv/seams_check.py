"""Values that one format holds and another holds differently, each output
opened in its outside tool where one reads the format (else our reader):

- a string cut to a format's width keeps whole UTF-8 characters (two-, three-
  and four-byte characters straddling each writer's limit, and the delimited
  reader's 32767-byte column), with the writer's warning naming the variable;
- Stata reads every double at or above 2^1023 as missing: such a value (and
  an infinity) is written as missing with one warning a variable, the other
  values kept;
- SPSS names: ALL (SPSS's keyword for every variable) and a "$" first (its
  system variables) are renamed, so that pspp reads the system and portable
  files without a complaint, and every name changed is said; Stata's
  reserved words are renamed too;
- labels cut to a format's limit (SPSS system file 120 and value labels 60,
  SAS transport and SAS 6 40, JMP 253, Stata 80) are said and keep whole
  characters;
- dates, times and date-times in a portable file carry SPSS's own format
  types, so pspp shows them as dates (before 1900 and after 2100 as well);
  date-times before 1899-12-30 are written as text at their own day and time;
- special missing values (.a to .z, ._) into a file that lacks their kind
  are written as its missing value, with a warning;
- an infinity into text and worksheet files, JMP tables and SAS data sets
  (whose readers take every IEEE pattern of all-ones exponent as missing) is
  written as missing, into a SAS transport file as its largest number, each
  with a warning;
- a dBASE table whose header or record length does not fit the format's 16
  bits is refused, and no file is left;
- a one-column delimited file keeps every record: a missing value is written
  as an empty quoted field, not an empty line (which ends the data);
- SPSS user-missing values (values, open and closed ranges, a string's
  values) are written into a portable file's missing-value records, so that
  pspp shows them and the values are kept;
- Minitab names cut to 8 characters or alike but for case are made unique,
  each change said;
- a Stata data label that fills its 81-byte field is cut to 80 bytes (one
  a character: the file holds Windows-1252), said, and the field keeps its
  terminating zero.
Usage: seams_check.py DCVCONV"""
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

import dbfread
import pandas as pd

DCVCONV = sys.argv[1]
missing = [t for t in ('readstat', 'pspp') if not shutil.which(t)]
if missing:
    # scripts/install-deps installs them: without them nothing here is checked
    print('FAIL %s not installed (scripts/install-deps --tests)' % ' and '.join(missing))
    sys.exit(1)
failures = []


def check(what, got, want):
    if got != want:
        failures.append('%s: %r, wanted %r' % (what, got if len(repr(got)) < 400 else repr(got)[:400] + '...', want))


def convert(src_code, src, code, out, *options):
    r = subprocess.run([DCVCONV, *options, '-x', '%d:%s' % (code, out), str(src_code), src], capture_output=True)
    return r.stdout.decode('utf-8', 'replace').splitlines()[-1:], r.stderr.decode('utf-8', 'replace').splitlines()


def ours(code, path):
    """Our reader's dictionary lines (fields as bytes) and the records' fields
    (missing flag, bytes)."""
    out = subprocess.run([DCVCONV, str(code), path], capture_output=True).stdout
    dic, rows = [], []
    for line in out.split(b'\n'):
        f = line.split(b'\t')
        if f[0] == b'dict':
            dic.append(f[1:])
        elif f[0] == b'rec':
            rows.append([tuple(c.split(b':', 1)) for c in f[1:]])
    return dic, rows


def pspp(d, text):
    path = os.path.join(d, 'run.sps')
    with open(path, 'w') as f:
        f.write(text)
    r = subprocess.run(['pspp', '-O', 'box=ascii', '-O', 'width=400', path], capture_output=True, text=True, cwd=d)
    return r.returncode, r.stdout


def whole(text, limit):
    """The longest start of text's UTF-8 bytes of at most limit bytes that
    ends on a character's end."""
    b = text.encode()[:limit]
    while True:
        try:
            b.decode('utf-8')
            return b
        except UnicodeDecodeError:
            b = b[:-1]


# ------------------------------------------------ strings cut at a character
def readstat_column(path):
    out = subprocess.run(['readstat', path, '-'], capture_output=True).stdout
    rows = list(csv.reader(io.StringIO(out.decode('latin-1'))))
    return [r[0].encode('latin-1').rstrip(b' ') for r in rows[1:]]


def dta_column(path):
    return [s.encode('latin-1') for s in pd.read_stata(path).iloc[:, 0]]


def dbf_column(path):
    t = dbfread.DBF(path, raw=True)
    return [r[t.field_names[0]].rstrip(b' ') for r in t]


def ours_column(code):
    return lambda path: [c[0][1].rstrip(b' ') for c in ours(code, path)[1]]


# code, output, the bytes its strings hold, reader
CUT_WRITERS = [
    # the portable file's character set has no non-ASCII letters: other
    # programs read such bytes as they choose, ours keeps them
    (12, 'o.xpt', 200, readstat_column), (13, 'o.por', 255, ours_column(13)),
    (14, 'o.dta', 80, dta_column), (2, 'o.dbf', 254, dbf_column), (7, 'o.xls', 255, ours_column(7)),
    # a Systat file holds its texts in capitals
    (9, 'o.dat', 8, ours_column(9)), (16, 'o.syd', 12, lambda p: [s.lower() for s in ours_column(16)(p)]), (35, 'o.jmp', 255, ours_column(35)),
    (37, 'o.mtw', 80, ours_column(37)), (20, 'o.ssd01', 200, ours_column(20)), (0, 'o.wk1', 240, ours_column(0)),
]

with tempfile.TemporaryDirectory() as d:
    for code, name, limit, reader in CUT_WRITERS:
        # a two-, three- and four-byte character over the limit, each at
        # every place it can straddle, and one that ends at the limit
        texts = ['a' * (limit - k) + ch + 'zz' for ch in ('é', '€', '😀') for k in range(1, len(ch.encode()))]
        texts.append('a' * (limit - 2) + 'é' + 'zz')
        src = os.path.join(d, 'cut%d.csv' % code)
        with open(src, 'w', encoding='utf-8') as f:
            f.write('longtext,n\n' + ''.join('%s,%d\n' % (t, i) for i, t in enumerate(texts)))
        out = os.path.join(d, name)
        result, said = convert(18, src, code, out)
        if result != ['wrote %d' % len(texts)]:
            failures.append('code %d: %r %r' % (code, result, said[-3:]))
            continue
        # a Stata file holds Windows-1252 ('?' for a character outside it), one byte a character
        want = [t.encode('cp1252', 'replace')[:limit] if code == 14 else whole(t, limit) for t in texts]
        check('code %d values' % code, reader(out), want)
        # one warning: the variable named, or the Minitab writer's own words
        check('code %d warning' % code, len([s for s in said if ('longtext' in s.lower() and 'cut to' in s) or
                                             'String variable too long for MINITAB text field' in s]), 1)

    # Epi Info's header gives a field's width in four columns, and readers
    # take at most 4096: a wider string is cut to that, the records kept whole
    src = os.path.join(d, 'epi.csv')
    texts = ['b' * 4095 + 'é' + 'q' * 900, 'short']
    with open(src, 'w', encoding='utf-8') as f:
        f.write('longtext,n\n' + ''.join('%s,%d\n' % (t, i) for i, t in enumerate(texts)))
    out = os.path.join(d, 'o.rec')
    result, said = convert(18, src, 32, out)
    check('Epi Info result', result, ['wrote 2'])
    check('Epi Info said', len([s for s in said if 'longtext' in s.lower() and 'cut to 4096' in s]), 1)
    check('Epi Info read back', [(c[0][1].rstrip(b' '), c[1][1]) for c in ours(32, out)[1]],
          [(whole(texts[0], 4096), b'0'), (b'short', b'1')])

    # the delimited reader's column of 32767 bytes
    src = os.path.join(d, 'long.csv')
    texts = ['a' * 32766 + 'é', 'a' * 32765 + '€', 'short']
    with open(src, 'w', encoding='utf-8') as f:
        f.write('s,n\n' + ''.join('%s,%d\n' % (t, i) for i, t in enumerate(texts)))
    got = [c[0][1] for c in ours(18, src)[1]]
    check('delimited reader 32767', got, [whole(t, 32767) for t in texts])
    # and through a writer that holds the whole column, read by readstat
    result, said = convert(18, src, 22, os.path.join(d, 'long.sav'))
    check('delimited to SPSS', readstat_column(os.path.join(d, 'long.sav')), [whole(t, 32767) for t in texts])

# ------------------------------------------------ Stata's missing-value codes
with tempfile.TemporaryDirectory() as d:
    src = os.path.join(d, 'big.csv')
    values = ['1', '8.98846567431158e+307', '1.7976931348623157e308', '-1.7976931348623157e308', '2.5',
              '8.988465674311579e+307', '1e308']
    with open(src, 'w') as f:
        f.write('x,y\n' + ''.join('%s,%d\n' % (v, i) for i, v in enumerate(values)))
    out = os.path.join(d, 'big.dta')
    result, said = convert(18, src, 14, out, '-O', '1')
    check('Stata result', result, ['wrote %d' % len(values)])
    f = pd.read_stata(out)
    want = [float(v) if float(v) < 2.0 ** 1023 else None for v in values]
    check('Stata values (pandas)', [None if x != x else x for x in f['x']], want)
    check('Stata other column', list(f['y']), list(range(len(values))))
    check('Stata warnings', [s for s in said if re.search(r'\bVariable x\b', s)],
          ['dcvconv: WARNING: Variable x holds 8.9884656743115795e+307, which a Stata file cannot hold '
           '(Stata reads it as missing); such values are written as missing.'])
    check('Stata read back', [c[0][0] for c in ours(14, out)[1]], [b'0' if w is not None else b'1' for w in want])

# ------------------------------------------------ infinities
# text and worksheet files have no number for them (the delimited and HTML
# writers gave "" and "-"): missing, said once; a transport file's IBM numbers
# end short of them: the largest number, said once
INF_VALUES = [1.0, float('inf'), float('-inf'), float('nan'), -0.0, 5e-324, 2.5]


def inf_column(values):
    def one(x):
        if x is None or x != x or x == '':
            return None
        try:
            return float(x)
        except ValueError:
            return x  # a text where a number was written
    return [one(x) for x in values]


with tempfile.TemporaryDirectory() as d:
    import numpy as np
    import openpyxl
    import scipy.io
    import xlrd
    src = os.path.join(d, 'inf.mat')
    scipy.io.savemat(src, {'x': np.array([INF_VALUES, range(len(INF_VALUES))]).T})
    finite = [None if x != x or abs(x) == float('inf') else x for x in INF_VALUES]
    csv_of = lambda p: list(pd.read_csv(p)['col1'])
    html_of = lambda p: list(pd.read_html(p)[0]['col1'])
    xlsx_of = lambda p: [r[0] for r in list(openpyxl.load_workbook(p).active.iter_rows(values_only=True))[1:]]
    xls_of = lambda p: xlrd.open_workbook(p).sheet_by_index(0).col_values(0)[1:]
    sss_of = lambda p: [None if c[0][0] == b'1' else float(c[0][1]) for c in ours(57, p)[1]]
    jmp_of = lambda p: [None if c[0][0] == b'1' else float(c[0][1]) for c in ours(35, p)[1]]
    sas7_of = lambda p: list(pd.read_sas(p, format='sas7bdat')['COL1'])
    for code, name, reader in ((18, 'i.csv', csv_of), (31, 'i.html', html_of), (54, 'i.xlsx', xlsx_of),
                               (48, 'i.xls', xls_of), (57, 'i.sss', sss_of), (35, 'i.jmp', jmp_of),
                               (38, 'i.sas7bdat', sas7_of)):
        out = os.path.join(d, name)
        result, said = convert(29, src, code, out)
        check('infinities code %d' % code, result, ['wrote %d' % len(INF_VALUES)])
        got = inf_column(reader(out))
        check('infinities code %d values' % code, got, finite)
        if code in (35, 38):  # and our reader agrees
            check('infinities code %d read back' % code,
                  [None if c[0][0] == b'1' else float(c[0][1]) for c in ours(code, out)[1]], finite)
        if code == 35:  # the table's doubles are big-endian: no infinity's bytes
            with open(out, 'rb') as f:
                body = f.read()
            check('JMP infinity bytes', [b in body for b in (bytes.fromhex('7ff0000000000000'), bytes.fromhex('fff0000000000000'))],
                  [False, False])
        check('infinities code %d said' % code, len([s for s in said if 'variable col1 is infinite' in s.lower()]), 1)
    out = os.path.join(d, 'i.xpt')
    result, said = convert(29, src, 12, out)
    rows = list(csv.reader(io.StringIO(subprocess.run(['readstat', out, '-'], capture_output=True, text=True).stdout)))
    check('transport infinities by readstat', [r[0] == '' for r in rows[1:]], [x != x for x in INF_VALUES])
    # the clamping limits of the IBM conversion, as IEEE bit patterns
    import struct
    big, small = (struct.unpack('>d', bytes.fromhex(h))[0] for h in ('4FAFFFFFFFFFFF00', '2FB0000000000000'))
    got = [None if c[0][0] == b'1' else float(c[0][1]) for c in ours(12, out)[1]]
    check('transport infinities', got, [1.0, big, -big, None, 0.0, small, 2.5])
    check('transport infinities said', len([s for s in said if 'Variable COL1 holds' in s]), 1)

# ------------------------------------------------ special missing values
# .a to .z and ._ (read with the letter codes): SPSS files have no such
# kinds, Stata files no ._; each writes its plain missing value and says so
with tempfile.TemporaryDirectory() as d:
    src = os.path.join(d, 'miss.csv')
    with open(src, 'w') as f:
        f.write('x,n\n1.5,0\n.a,1\n.z,2\n._,3\n.,4\n')
    for code, name, words in ((22, 'm.sav', 'SPSS system file'), (13, 'm.por', 'SPSS portable file'),
                              (14, 'm.dta', 'Stata file'), (38, 'm.sas7bdat', None)):
        out = os.path.join(d, name)
        result, said = convert(18, src, code, out, '-n', 'extended', '-O', '1')
        check('special missing code %d' % code, result, ['wrote 5'])
        told = [s for s in said if 'special missing values' in s and 'Variable x' in s]
        check('special missing code %d said' % code, (len(told), words is None or bool(told) and words in told[0]),
              (0, True) if words is None else (1, True))
    rc, listing = pspp(d, "GET FILE='%s'.\nLIST.\n" % os.path.join(d, 'm.sav'))
    check('pspp reads the special missing values', re.findall(r'\|\s*(\S+)\|\s*([0-9])\|', listing),
          [('1.5', '0'), ('.', '1'), ('.', '2'), ('.', '3'), ('.', '4')])
    f = pd.read_stata(os.path.join(d, 'm.dta'), convert_missing=True)
    check('pandas reads the Stata kinds', [str(x) for x in f['x']], ['1.5', '.a', '.z', '.', '.'])

# ------------------------------------------------ SPSS names
NAMES = ['ALL', 'all0', '$z', '#t', '1abc', 'a b', 'BY', 'x', 'é1', '_u']
with tempfile.TemporaryDirectory() as d:
    src = os.path.join(d, 'names.csv')
    with open(src, 'w', encoding='utf-8') as f:
        f.write(','.join(NAMES) + '\n' + ','.join(str(k) for k in range(len(NAMES))) + '\n')
    for code, name, command in ((22, 'n.sav', 'GET FILE'), (13, 'n.por', 'IMPORT FILE')):
        out = os.path.join(d, name)
        result, said = convert(18, src, code, out)
        check('SPSS %d result' % code, result, ['wrote 1'])
        rc, listing = pspp(d, "%s='%s'.\nLIST.\n" % (command, out))
        check('pspp reads code %d' % code, (rc, [l for l in listing.splitlines() if 'warning' in l or 'error' in l]),
              (0, []))
        names = [n.decode() for n in (x[1] for x in ours(code, out)[0])]
        check('code %d names unique' % code, len({n.upper() for n in names}), len(NAMES))
        check('code %d no reserved or system names' % code,
              [n for n in names if n.upper() in ('ALL', 'BY') or n[0] in '$#'], [])
        # every name changed is said, naming what it was
        changed = [old for old, new in zip(NAMES, names) if old.upper() != new.upper()]
        told = [old for old in changed if any('[%s]' % old in s and 'was changed to' in s for s in said)]
        check('code %d changes said' % code, told, changed)
        values = [int(float(c[1])) for c in ours(code, out)[1][0]]
        check('code %d values' % code, values, list(range(len(NAMES))))

# ------------------------------------------------ Stata names
STATA_RESERVED = {'_all', '_b', 'byte', '_coef', '_cons', 'double', 'float', 'if', 'in', 'int', 'long', '_n',
                  '_pi', '_pred', '_rc', '_skip', 'strl', 'using', 'with'}
NAMES = ['if', 'in', 'str12', 'Int', '_N', 'ok', '1abc', 'a b', 'strength', 'long']
with tempfile.TemporaryDirectory() as d:
    src = os.path.join(d, 'names.csv')
    with open(src, 'w') as f:
        f.write(','.join(NAMES) + '\n' + ','.join(str(k) for k in range(len(NAMES))) + '\n')
    out = os.path.join(d, 'n.dta')
    result, said = convert(18, src, 14, out)
    f = pd.read_stata(out)
    names = list(f.columns)
    check('Stata reserved names', [n for n in names if n.lower() in STATA_RESERVED or re.fullmatch('str[0-9]+', n)], [])
    check('Stata names unique', len({n.lower() for n in names}), len(NAMES))
    changed = [old for old, new in zip(NAMES, names) if old.lower() != new.lower()]
    check('Stata changes said', [o for o in changed if any('[%s]' % o in s and 'was changed to' in s for s in said)],
          changed)
    check('Stata values', [int(x) for x in f.iloc[0]], list(range(len(NAMES))))

# ------------------------------------------------ labels and portable dates
VL = 'L' * 119 + 'é' + 'x' * 200
WL = 'M' * 39 + 'ü' + 'y' * 60
STATA_L = 'S' * 79 + 'ö' + 's' * 10
VALUE_L = 'V' * 59 + 'ä' + 'w' * 40
STATA_V = 'T' * 243 + 'ä' + 't' * 5
with tempfile.TemporaryDirectory() as d:
    src = os.path.join(d, 'lab.sav')
    rc, listing = pspp(d, """DATA LIST LIST /x y z (F8.2) d (DATE11) t (TIME8) dt (DATETIME20).
BEGIN DATA
1 2 3 01-JAN-1850 12:30:00 "01-JAN-1899 10:11:12"
2 3 4 31-DEC-2150 23:59:59 "31-DEC-2150 10:11:12"
END DATA.
VARIABLE LABELS x '%s' /y '%s' /z '%s'.
VALUE LABELS x 1 '%s' 2 'short' /y 2 '%s'.
SAVE OUTFILE='%s'.
""" % (VL, WL, STATA_L, VALUE_L, STATA_V, src))
    check('pspp wrote the labelled file', rc, 0)
    source_labels = [x[5] for x in ours(22, src)[0]]
    # code, output, the label's limit, the file's words in the warning, the labels it cuts
    for code, name, limit, words in ((22, 'l.sav', 120, 'SPSS system file'), (12, 'l.xpt', 40, 'SAS transport file'),
                                     (20, 'l.ssd01', 40, 'SAS version 6 data set'), (35, 'l.jmp', 253, 'JMP data table'),
                                     (14, 'l.dta', 80, 'Stata file')):
        out = os.path.join(d, name)
        result, said = convert(22, src, code, out, '-O', '1')
        check('labels code %d result' % code, result, ['wrote 2'])
        labels = [x[5] for x in ours(code, out)[0]][:3]
        want = [whole(s.decode(), limit) for s in source_labels[:3]]
        if code == 14:  # the Stata writer gives labels in lower case, in Windows-1252
            want = [s.decode().encode('cp1252', 'replace')[:limit].lower() for s in source_labels[:3]]
        check('labels code %d' % code, labels, want)
        cut = [n for n, s in zip('xyz', source_labels) if len(s) > limit]
        told = [n for n in cut if any(('label of variable %s is' % n) in s.lower() and words in s for s in said)]
        check('labels code %d said' % code, told, cut)
    # a Stata value label held to 244 bytes at a character (pandas reads the file)
    out = os.path.join(d, 'l.dta')
    reader = pd.io.stata.StataReader(out)
    reader.read()
    got = reader.value_labels().get('y', {}).get(2, '').encode('latin-1')
    check('Stata value label', got, STATA_V.lower().encode('cp1252')[:244])
    reader.close()

    # the system file's value label of 61 bytes: cut to 60 at a character, said once
    out = os.path.join(d, 'l.sav')
    rc, listing = pspp(d, "GET FILE='%s'.\nDISPLAY DICTIONARY /VARIABLES=x.\n" % out)
    check('pspp value label', (re.findall('V{20,}[^ |]*', listing), rc), (['V' * 59], 0))
    result, said = convert(22, src, 22, out)
    check('value label said', len([s for s in said if 'value label of variable x' in s.lower()]), 1)

    # portable dates as pspp shows them
    out = os.path.join(d, 'd.por')
    result, said = convert(22, src, 13, out)
    rc, listing = pspp(d, "IMPORT FILE='%s'.\nLIST d t dt.\n" % out)
    for text in ('01-JAN-1850', '31-DEC-2150', '12:30', '01-JAN-1899 10:11', '31-DEC-2150 10:11'):
        check('pspp shows %s' % text, text in listing, True)
    check('pspp format complaints', [l for l in listing.splitlines() if 'warning' in l or 'error' in l], [])
    check('portable dates read back', ours(13, out)[1], ours(22, src)[1])

    # date-times before the day numbers' day 0 (1899-12-30) as text, read by pandas
    out = os.path.join(d, 'd.csv')
    result, said = convert(22, src, 18, out)
    f = pd.read_csv(out, dtype=str)
    check('text date-times', list(zip(f['d'], f['dt'])),
          [('1/01/1850', '1/01/1899 10:11:12'), ('12/31/2150', '12/31/2150 10:11:12')])

# ------------------------------------------------ dBASE lengths
with tempfile.TemporaryDirectory() as d:
    for n, width, want in ((2046, 1, None), (2047, 1, 'at most 2046 variables; 2047 are selected'),
                           (258, 254, None),
                           (259, 254, "record holds at most 65535 bytes; the selected variables need 65787")):
        src = os.path.join(d, 'wide.csv')
        with open(src, 'w') as f:
            # numbers under a header, or texts (whose names then read as a first record)
            value = '7' if width == 1 else 'x' * width
            f.write(','.join('v%d' % k for k in range(n)) + '\n' + ','.join(value for _ in range(n)) + '\n')
        out = os.path.join(d, 'w%d.dbf' % n)
        result, said = convert(18, src, 2, out)
        if want is None:
            records = 1 if width == 1 else 2
            check('dBASE %d x %d' % (n, width), result, ['wrote %d' % records])
            rows = list(dbfread.DBF(out))
            check('dBASE %d x %d by dbfread' % (n, width), (len(rows), len(rows[-1]), list(rows[-1].values())[-1]),
                  (records, n, 7 if width == 1 else 'x' * width))
        else:
            check('dBASE %d x %d refused' % (n, width), bool(result) and result[0].startswith('error')
                  and want in result[0], True)
            check('dBASE %d x %d no file' % (n, width), os.path.exists(out), False)

# ------------------------------------------------ one-column delimited files
with tempfile.TemporaryDirectory() as d:
    src = os.path.join(d, 'two.csv')
    with open(src, 'w') as f:
        f.write('x,s\n1,a\n,\n3,c\n,\n,\n6,f\n')
    # column, quote option, the values read back (None missing)
    for keep, options, want in (('x', (), [1.0, None, 3.0, None, None, 6.0]),
                                ('s', (), ['a', None, 'c', None, None, 'f']),
                                ('x', ('-q', 'none'), [1.0, None, 3.0, None, None, 6.0])):
        out = os.path.join(d, 'one.csv')
        result, said = convert(18, src, 18, out, '-k', 'keep ' + keep, *options)
        check('one column %s %r result' % (keep, options), result, ['wrote 6'])
        with open(out) as f:
            check('one column %s %r no empty line' % (keep, options), [l for l in f.read().split('\n')[:-1] if not l], [])
        got = [None if c[0][0] == b'1' else c[0][1].decode() for c in ours(18, out)[1]]
        # a column of texts has no heading our reader can tell from the data
        check('one column %s %r read back' % (keep, options), got,
              ([] if keep == 'x' else [keep]) + [None if w is None else ('%g' % w if isinstance(w, float) else w)
                                                 for w in want])
        f = pd.read_csv(out)
        check('one column %s %r by pandas' % (keep, options), [None if x != x else x for x in f[keep]], want)
    # two columns are written as before
    out = os.path.join(d, 'both.csv')
    convert(18, src, 18, out)
    with open(out) as f:
        check('two columns', f.read(), '"x","s"\n1,"a"\n,""\n3,"c"\n,""\n,""\n6,"f"\n')

# ------------------------------------------------ portable user-missing values
# (pspp shows a date's missing value in SPSS seconds)
with tempfile.TemporaryDirectory() as d:
    import datetime
    src = os.path.join(d, 'um.sav')
    rc, listing = pspp(d, """DATA LIST LIST /a b c e (F8.2) s (A4) w (A12) dd (DATE11).
BEGIN DATA
1 2 3 4 ab xyz 01-JAN-2000
-1 -99 5 10 zz qq 02-JAN-2000
-99 7 -5 100 ok ok 03-JAN-2000
3 8 20 -3 ab ab 04-JAN-2000
END DATA.
MISSING VALUES a (-1, -99) /b (LO THRU -50) /c (0 THRU 10, 20) /e (100 THRU HI) /s ('zz') /dd ('02-JAN-2000').
SAVE OUTFILE='%s'.
""" % src)
    check('pspp wrote the user-missing file', rc, 0)
    out = os.path.join(d, 'um.por')
    result, said = convert(22, src, 13, out)
    check('portable user-missing result', result, ['wrote 4'])
    rc, listing = pspp(d, "IMPORT FILE='%s'.\nDISPLAY DICTIONARY.\nLIST.\n" % out)
    for name, text in (('A', '-1; -99'), ('B', 'LOWEST THRU -50'), ('C', '0 THRU 10; 20'), ('E', '100 THRU HIGHEST'),
                       ('S', '"zz  "'), ('DD', '%d' % ((datetime.date(2000, 1, 2) - datetime.date(1582, 10, 14)).days * 86400))):
        line = [l for l in listing.splitlines() if l.startswith('|%s ' % name)]
        check('pspp shows the missing values of %s' % name, bool(line) and text.split()[0] in line[0], True)
    check('pspp listing keeps the values', re.findall(r'\|\s*(-?[0-9.]+)\|\s*(-?[0-9.]+)\|\s*-?[0-9.]+\|', listing)[:4],
          [('1.00', '2.00'), ('-1.00', '-99.00'), ('-99.00', '7.00'), ('3.00', '8.00')])
    check('pspp complaints', [l for l in listing.splitlines() if 'warning' in l or 'error' in l], [])
    rows = [[c[0] == b'1' for c in r] for r in ours(13, out)[1]]
    check('portable user-missing read back', rows, [[False, False, True, False, False, False, False],
                                                    [True, True, True, False, True, False, True],
                                                    [True, False, False, True, False, False, False],
                                                    [False, False, True, False, False, False, False]])
    check('portable values kept', [c[1] for c in ours(13, out)[1][1]][:4], [b'', b'', b'', b'10'])
    # a wide string's missing values have no record here: said, and its
    # values kept as values
    wide = os.path.join(d, 'wide.sav')
    rc, listing = pspp(d, """DATA LIST LIST /w (A12).
BEGIN DATA
xyz
qq
END DATA.
MISSING VALUES w ('qq').
SAVE OUTFILE='%s'.
""" % wide)
    result, said = convert(22, wide, 13, out)
    check('portable wide string said', len([s for s in said if 'Variable w has more missing values' in s]), 1)
    check('portable wide string values', [c[0][1].rstrip(b' ') for c in ours(13, out)[1]], [b'xyz', b'qq'])
    # with option 4 at 2 (values not missing) no records, the values plain
    result, said = convert(22, src, 13, out, '-o', '4=2')
    check('portable option 4=2', [[c[0] for c in r] for r in ours(13, out)[1]], [[b'0'] * 7] * 4)

# ------------------------------------------------ Minitab names
with tempfile.TemporaryDirectory() as d:
    src = os.path.join(d, 'names.csv')
    NAMES = ['averyverylong1', 'averyverylong2', 'Abc', 'abc', 'x']
    with open(src, 'w') as f:
        f.write(','.join(NAMES) + '\n1,2,3,4,5\n')
    out = os.path.join(d, 'n.mtw')
    result, said = convert(18, src, 37, out)
    check('Minitab result', result, ['wrote 1'])
    names = [n[1].decode() for n in ours(37, out)[0]]
    check('Minitab names unique', (len({n.lower() for n in names}), max(len(n) for n in names)), (len(NAMES), 8))
    changed = [old for old, new in zip(NAMES, names) if old != new]
    check('Minitab changes said', [o for o in changed if any('[%s]' % o in s and 'was changed to' in s for s in said)],
          changed)
    check('Minitab values', [c[1] for c in ours(37, out)[1][0]], [b'1', b'2', b'3', b'4', b'5'])

# ------------------------------------------------ Stata data label
with tempfile.TemporaryDirectory() as d:
    import ctypes
    import dcvlib
    lib = dcvlib.load(DCVCONV)
    lib.DCV_SetOption.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
    src = os.path.join(d, 'x.csv')
    with open(src, 'w') as f:
        f.write('x\n1\n2\n')
    for label in ('D' * 80, 'D' * 81, 'D' * 79 + 'é', 'D' * 200, ''):
        messages = []
        keep = dcvlib.INFO_FN(lambda level, text, _n, _user: messages.append(text.decode('utf-8', 'replace')))
        h = lib.DCV_OpenEnvironment()
        words = (ctypes.c_uint64 * 2)(0, 0xFFFFFFFF)
        lib.DCV_SetInfoCallback(h, 1, words, 0, 0, keep)
        lib.DCV_SetOption(h, 81, 0, label.encode())
        out = os.path.join(d, 'l.dta')
        ok = lib.DCV_OpenInputFile(h, 18, src.encode()) >= 0 and lib.DCV_ReadDict(h) >= 0 \
            and lib.DCV_OpenOutFile(h, 14, out.encode()) >= 0 and lib.DCV_TransferAllRecords(h) == 2
        ok = lib.DCV_CloseFiles(h) == 0 and ok
        lib.DCV_CloseEnvironment(h)
        check('Stata data label %d result' % len(label), ok, True)
        room = 81
        with open(out, 'rb') as f:
            head = f.read(10 + room)
        field = head[10:10 + room]
        check('Stata data label %d terminated' % len(label.encode()), field[-1:], b'\0')
        reader = pd.io.stata.StataReader(out)
        reader.read()
        # held in Windows-1252, one byte a character
        check('Stata data label %d by pandas' % len(label.encode()), reader.data_label.encode('latin-1'),
              label.encode('cp1252')[:room - 1])
        reader.close()
        check('Stata data label %d said' % len(label.encode()),
              len([m for m in messages if 'data label is' in m]), int(len(label) > room - 1))

for f in failures[:40]:
    print(f)
sys.exit(1 if failures else 0)
