"""Text in other character encodings than UTF-8, each output opened in its
outside tool where one reads the format (else our reader):

- a delimited file that opens with UTF-8's byte-order mark keeps the mark
  out of the first column's name; UTF-16 text with a byte-order mark (either
  order) is read as text, characters beyond the 16-bit range included;
- delimited text whose bytes are not UTF-8 is taken as Windows-1252 and
  named so: an SPSS file made of it is read by readstat as written;
- an SPSS system file in Windows-1252 (written by pspp) converted to an SPSS
  system file is read by readstat as written (the code page is named in the
  machine-information record as well), and to delimited text or an S object
  comes out UTF-8;
- an SPSS file in Windows-1251 into XML and Excel workbooks keeps its
  letters (they were taken as Windows-1252);
- a SAS data set names its text's encoding, so that readstat reads UTF-8
  text (and the Windows-1252 text of such an SPSS file) as written;
- a Stata file holds its text in Windows-1252, as pandas and Stata read it;
  a character outside it is written as '?' with a warning; read back, the
  text is UTF-8 again;
- a dBASE table's language driver byte names the code page its text is read
  in (1252 and 866 here);
- Minitab names are printable ASCII: a name with other characters came back
  as garbage.
The fixtures are made here: the SPSS file by pspp from a syntax file in
Windows-1252, the dBASE tables byte by byte, the text files by Python.
Usage: encodings_check.py DCVCONV"""
import csv
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import openpyxl
import pandas as pd
import xlrd

DCVCONV = sys.argv[1]
missing = [t for t in ('readstat', 'pspp') if not shutil.which(t)]
if missing:
    print('FAIL %s not installed (scripts/install-deps --tests)' % ' and '.join(missing))
    sys.exit(1)
failures = []


def check(what, got, want):
    if got != want:
        failures.append('%s: %r, wanted %r' % (what, got, want))


def convert(src_code, src, code, out):
    r = subprocess.run([DCVCONV, '-x', '%d:%s' % (code, out), str(src_code), src], capture_output=True)
    return r.stderr.decode('utf-8', 'replace')


def ours(code, path):
    """Our reader's names and text values (bytes decoded as UTF-8, strictly)."""
    out = subprocess.run([DCVCONV, str(code), path], capture_output=True).stdout
    try:
        text = out.decode('utf-8')
    except UnicodeDecodeError as e:
        return 'not UTF-8: %s' % e, []
    names = [l.split('\t')[2] for l in text.splitlines() if l.startswith('dict')]
    rows = [[c.split(':', 1)[1] for c in l.split('\t')[1:]] for l in text.splitlines() if l.startswith('rec')]
    return names, rows


def readstat(path):
    r = subprocess.run(['readstat', path, '-'], capture_output=True)
    rows = list(csv.reader(io.StringIO(r.stdout.decode('utf-8', 'replace'))))
    return rows[0] if rows else [], rows[1:]


def csv_rows(path):
    """A delimited output read by pandas as UTF-8 (a failure is a finding)."""
    try:
        f = pd.read_csv(path, dtype=str, keep_default_na=False, encoding='utf-8')
    except UnicodeDecodeError as e:
        return ['not UTF-8: %s' % e], []
    return list(f.columns), f.values.tolist()


def dbase(path, driver, texts, encoding):
    """A dBASE III table of one character field, 12 wide."""
    header = struct.pack('<BBBBIHH', 3, 126, 1, 1, len(texts), 32 + 32 + 1, 13) + bytes(17) + bytes([driver]) + bytes(2)
    header += b'NAME'.ljust(11, b'\0') + b'C' + bytes(4) + bytes([12, 0]) + bytes(14) + b'\r'
    body = b''.join(b' ' + s.encode(encoding).ljust(12, b' ') for s in texts)
    with open(path, 'wb') as f:
        f.write(header + body + b'\x1a')


with tempfile.TemporaryDirectory() as d:
    def p(name):
        return os.path.join(d, name)

    # byte-order marks
    with open(p('bom8.csv'), 'wb') as f:
        f.write('\ufeffname,n\ncafé,1\n'.encode('utf-8'))
    check('UTF-8 with a byte-order mark: names', ours(18, p('bom8.csv'))[0], ['name', 'n'])
    convert(18, p('bom8.csv'), 18, p('bom8-out.csv'))
    with open(p('bom8-out.csv'), 'rb') as f:
        check('UTF-8 with a byte-order mark, written out', f.read(), b'"name","n"\n"caf\xc3\xa9",1\n')
    text = 'name,n\ncafé,1\n€☃😀,2\n'
    for enc in ('utf-16-le', 'utf-16-be'):
        with open(p(enc + '.csv'), 'wb') as f:
            f.write(('\ufeff' + text).encode(enc))
        check('%s: ours' % enc, ours(18, p(enc + '.csv')), (['name', 'n'], [['café', '1'], ['€☃😀', '2']]))
        convert(18, p(enc + '.csv'), 18, p(enc + '-out.csv'))
        check('%s: written out, read by pandas' % enc, csv_rows(p(enc + '-out.csv')),
              (['name', 'n'], [['café', '1'], ['€☃😀', '2']]))

    # delimited text in Windows-1252 (no mark: its bytes are not UTF-8)
    with open(p('cp1252.csv'), 'wb') as f:
        f.write('t,n\ncafé,1\n€uro,2\n'.encode('cp1252'))
    convert(18, p('cp1252.csv'), 22, p('cp1252.sav'))
    check('Windows-1252 text as an SPSS file, readstat', readstat(p('cp1252.sav'))[1],
          [['café', '1.000000'], ['€uro', '2.000000']])
    convert(18, p('cp1252.csv'), 18, p('cp1252-out.csv'))
    check('Windows-1252 text as delimited text', csv_rows(p('cp1252-out.csv'))[1], [['café', '1'], ['€uro', '2']])

    # an SPSS system file in Windows-1252, written by pspp
    syntax = ("SET LOCALE='windows-1252'.\nDATA LIST LIST /n (F2.0) t (A10).\nBEGIN DATA\n1 café\n2 €uro\nEND DATA.\n"
              "VARIABLE LABELS t 'Größe €'.\nVALUE LABELS n 1 'naïve' 2 'Straße €'.\nSAVE OUTFILE='w1252.sav'.\n")
    with open(p('make.sps'), 'wb') as f:
        f.write(syntax.encode('cp1252'))
    subprocess.run(['pspp', 'make.sps', '-o', os.devnull], cwd=d, capture_output=True, check=True)
    check('pspp file read by readstat', readstat(p('w1252.sav')), (['n', 't'], [['1.000000', 'café'], ['2.000000', '€uro']]))
    convert(22, p('w1252.sav'), 22, p('again.sav'))
    check('Windows-1252 SPSS file as an SPSS file, readstat', readstat(p('again.sav')),
          (['n', 't'], [['1.000000', 'café'], ['2.000000', '€uro']]))
    r = subprocess.run(['pspp', '-o', os.devnull, '-O', 'format=csv', '-o', p('list.csv')], cwd=d, capture_output=True,
                       input=b"GET FILE='again.sav'.\nLIST.\nDISPLAY LABELS.\n")
    with open(p('list.csv'), encoding='utf-8') as f:
        listing = f.read()
    for want in ('café', '€uro', 'Größe €'):
        check('Windows-1252 SPSS file as an SPSS file, pspp shows %r' % want, want in listing, True)
    convert(22, p('w1252.sav'), 18, p('w1252.csv'))
    check('Windows-1252 SPSS file as delimited text', csv_rows(p('w1252.csv')), (['n', 't'], [['1', 'café'], ['2', '€uro']]))
    # through a format that names no encoding (the bytes kept as read) and back
    convert(22, p('w1252.sav'), 13, p('w1252.xpt'))
    convert(13, p('w1252.xpt'), 18, p('xpt.csv'))
    check('Windows-1252 SPSS file through a transport file as delimited text', csv_rows(p('xpt.csv'))[1][:2],
          [['1', 'café'], ['2', '€uro']])
    convert(22, p('w1252.sav'), 51, p('w1252.rda'))
    with open(p('w1252.rda'), 'rb') as f:  # R's ASCII form writes the bytes of a text in octal
        check('Windows-1252 SPSS file as an R workspace holds UTF-8', b'caf\\303\\251' in f.read(), True)
    convert(22, p('w1252.sav'), 17, p('w1252.sobj'))
    check('Windows-1252 SPSS file as an S object', ours(17, p('w1252.sobj'))[1],
          [['1', '1', 'café'], ['2', '2', '€uro']])

    # an SPSS system file in Windows-1251 into workbooks, read by openpyxl and xlrd
    with open(p('make1251.sps'), 'w', encoding='utf-8') as f:
        f.write("SET LOCALE='windows-1251'.\nDATA LIST LIST /t (A12).\nBEGIN DATA\nпривет\nEND DATA.\n"
                "SAVE OUTFILE='w1251.sav'.\n")
    subprocess.run(['pspp', 'make1251.sps', '-o', os.devnull], cwd=d, capture_output=True, check=True)
    check('pspp file in Windows-1251, readstat', readstat(p('w1251.sav'))[1], [['привет']])
    convert(22, p('w1251.sav'), 54, p('w1251.xlsx'))
    check('Windows-1251 SPSS file as an XML workbook, openpyxl',
          [r[0] for r in openpyxl.load_workbook(p('w1251.xlsx')).active.iter_rows(values_only=True)], ['T', 'привет'])
    convert(22, p('w1251.sav'), 48, p('w1251.xls'))
    with open(os.devnull, 'w') as quiet:
        sheet = xlrd.open_workbook(p('w1251.xls'), logfile=quiet).sheet_by_index(0)
    check('Windows-1251 SPSS file as an Excel workbook, xlrd', sheet.col_values(0), ['t', 'привет'])

    # SAS data sets name their encoding
    with open(p('utf8.csv'), 'w', encoding='utf-8') as f:
        f.write('t,n\ncafé,1\n€uro,2\n☃😀中文,3\n')
    convert(18, p('utf8.csv'), 38, p('utf8.sas7bdat'))
    check('UTF-8 as a SAS data set, readstat', readstat(p('utf8.sas7bdat'))[1],  # the columns in their order
          [['café', '1.000000'], ['€uro', '2.000000'], ['☃😀中文', '3.000000']])
    convert(22, p('w1252.sav'), 38, p('w1252.sas7bdat'))
    check('Windows-1252 SPSS file as a SAS data set, readstat', readstat(p('w1252.sas7bdat'))[1],
          [['1.000000', 'café'], ['2.000000', '€uro']])
    convert(38, p('w1252.sas7bdat'), 18, p('sas.csv'))
    check('that SAS data set as delimited text', csv_rows(p('sas.csv'))[1], [['1', 'café'], ['2', '€uro']])

    # Stata files hold Windows-1252
    said = convert(18, p('utf8.csv'), 14, p('utf8.dta'))
    f = pd.read_stata(p('utf8.dta'))
    check('UTF-8 as a Stata file, pandas', f['t'].tolist(), ['café', '\x80uro', '????'])  # pandas reads Latin-1
    check('UTF-8 as a Stata file: the warning', said.count("were written as '?'"), 1)
    convert(14, p('utf8.dta'), 18, p('dta.csv'))
    check('that Stata file as delimited text', csv_rows(p('dta.csv'))[1], [['café', '1'], ['€uro', '2'], ['????', '3']])
    convert(22, p('w1252.sav'), 14, p('w1252.dta'))
    reader = pd.io.stata.StataReader(p('w1252.dta'))
    check('Windows-1252 SPSS file as a Stata file, labels', (reader.variable_labels()['t'], reader.value_labels()['n'][1]),
          ('größe \x80', 'naïve'))  # Stata lower-cases labels unless asked not to
    reader.close()

    # dBASE language drivers
    dbase(p('cp1252.dbf'), 0x03, ['café', '€uro'], 'cp1252')
    dbase(p('cp866.dbf'), 0x65, ['привет'], 'cp866')
    for name, want in (('cp1252', [['café'], ['€uro']]), ('cp866', [['привет']])):
        convert(3, p(name + '.dbf'), 18, p(name + '.csv'))
        check('dBASE table in %s as delimited text' % name, csv_rows(p(name + '.csv'))[1], want)

    # Minitab names
    with open(p('names.csv'), 'w', encoding='utf-8') as f:
        f.write('név,中文,abc\n1,2,3\n')
    said = convert(18, p('names.csv'), 37, p('names.mtw'))
    check('Minitab names', ours(37, p('names.mtw'))[0], ['n__v', '______', 'abc'])
    check('Minitab names: the changes said', said.count('The original name of var.'), 2)

for f in failures:
    print('FAIL', f)
print('%d passed, %d failed' % (0 if failures else 1, len(failures)))
sys.exit(1 if failures else 0)
