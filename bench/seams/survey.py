"""Survey of the seams between formats: small fixtures (numbers at the edges,
UTF-8 strings straddling each writer's width, awkward names, infinities)
converted by dcvconv into every file writer, then read back by our reader
and, where one reads the format, by the outside tool.  Prints one line a
fixture and writer: the result, the warnings, and where the readings differ
from the source.  Not a test (the checks live in tests/dataconv/seams_check.py):
a map for finding the next fault.

The 'charsets' fixture carries text beyond Latin-1 (the euro sign, a
snowman, an emoji, CJK) into every writer: "outside lost" counts the source
texts the outside tool does not show as written.  After the writers, the
readers of files in other encodings than UTF-8 (made here: pspp's SPSS file
in Windows-1252, dBASE tables with language drivers, Latin-1 and UTF-16
text, a UTF-8 byte-order mark, the Windows-1252 file through each writer
that names an encoding) are converted to delimited text and compared with
the UTF-8 they hold (checks: tests/dataconv/encodings_check.py).
Usage: /usr/bin/python3 bench/seams/survey.py BUILD/dcvconv [FIXTURE...]"""
import csv
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile

DCVCONV = sys.argv[1]
ONLY = set(sys.argv[2:])

FIXTURES = {
    'numbers': 'x,n\n' + ''.join('%s,%d\n' % (v, i) for i, v in enumerate(
        ['1', '-0', '5e-324', '2.2250738585072014e-308', '9007199254740993', '2147483620', '2147483621',
         '2147483647', '2147483648', '-2147483649', '8.98846567431158e+307', '1.7976931348623157e308', '', '1e308'])),
    'utf8': 'longtext,n\n' + ''.join('%s,%d\n' % ('a' * (k - 1) + 'é' + 'z', k) for k in
                                      (8, 12, 40, 80, 200, 240, 254, 255, 256, 2045, 32767)),
    'charsets': 'text,n,\u00e9t\u00e9\n' + ''.join('%s,%d,x\n' % (v, i) for i, v in enumerate(
        ['café', '€uro', 'naïve Straße', '☃ snow', '😀 smile', '中文字', 'Ωμέγα', 'привет'])),
    'names': 'ALL,BY,$z,#t,1abc,a b,Abc,abc,%s1,%s2,é1,_u\n%s\n' % ('v' * 70, 'v' * 70, ','.join(str(k) for k in range(12))),
}

# code, file name, outside reader ('readstat', 'pandas-dta', 'openpyxl', 'xlrd', 'dbf', 'csv', None)
WRITERS = [(0, 'o.wk1', None), (2, 'o.dbf', 'dbf'), (7, 'o.xls', 'xlrd'), (9, 'o.dat', None), (12, 'o.xpt', 'readstat'),
           (13, 'o.por', 'readstat'), (14, 'o.dta', 'pandas-dta'), (16, 'o.syd', None), (17, 'o.sobj', None),
           (18, 'o.csv', 'csv'), (19, 'o.txt', None), (20, 'o.ssd01', None), (22, 'o.sav', 'readstat'),
           (32, 'o.rec', None), (35, 'o.jmp', None), (37, 'o.mtw', None), (38, 'o.sas7bdat', 'readstat'),
           (48, 'o.xls8', 'xlrd'), (51, 'o.rda', None), (54, 'o.xlsx', 'openpyxl'), (57, 'o.sss', None)]


def ours(code, path):
    out = subprocess.run([DCVCONV, str(code), path], capture_output=True).stdout.decode('utf-8', 'replace')
    names = [l.split('\t')[2] for l in out.splitlines() if l.startswith('dict')]
    rows = [[c.split(':', 1)[1] if c[0] == '0' else None for c in l.split('\t')[1:]]
            for l in out.splitlines() if l.startswith('rec')]
    return names, rows


def outside(kind, path):
    try:
        if kind == 'readstat':
            text = subprocess.run(['readstat', path, '-'], capture_output=True).stdout.decode('utf-8', 'replace')
            rows = list(csv.reader(io.StringIO(text)))
            return rows[0], rows[1:]
        if kind == 'pandas-dta':
            import pandas as pd
            f = pd.read_stata(path)
            return list(f.columns), f.astype(str).values.tolist()
        if kind == 'csv':
            import pandas as pd
            f = pd.read_csv(path, dtype=str, keep_default_na=False)
            return list(f.columns), f.values.tolist()
        if kind == 'openpyxl':
            import openpyxl
            rows = list(openpyxl.load_workbook(path).active.iter_rows(values_only=True))
            return list(rows[0]), [list(r) for r in rows[1:]]
        if kind == 'xlrd':
            import xlrd
            s = xlrd.open_workbook(path, logfile=open(os.devnull, 'w')).sheet_by_index(0)
            return s.row_values(0), [s.row_values(r) for r in range(1, s.nrows)]
        if kind == 'dbf':
            import dbfread
            t = dbfread.DBF(path, encoding='utf-8', char_decode_errors='replace')
            return t.field_names, [list(r.values()) for r in t]
    except Exception as e:  # a file the tool refuses is a finding
        return ['refused: %s' % e], []
    return None


with tempfile.TemporaryDirectory() as d:
    for fname, text in FIXTURES.items():
        if ONLY and fname not in ONLY:
            continue
        src = os.path.join(d, fname + '.csv')
        with open(src, 'w', encoding='utf-8') as f:
            f.write(text)
        src_names, src_rows = ours(18, src)
        for code, name, kind in WRITERS:
            sub = os.path.join(d, '%s-%d' % (fname, code))
            os.mkdir(sub)
            out = os.path.join(sub, name)
            r = subprocess.run([DCVCONV, '-O', '1', '-x', '%d:%s' % (code, out), '18', src], capture_output=True)
            result = (r.stdout.decode('utf-8', 'replace').splitlines() or ['(nothing)'])[-1]
            warnings = [l for l in r.stderr.decode('utf-8', 'replace').splitlines() if 'warning' in l.lower()]
            names, rows = ours(code, out) if os.path.exists(out) else ([], [])
            differ = sum(1 for a, b in zip(rows, src_rows) for x, y in zip(a, b) if x != y)
            line = '%-8s %3d %-22s warnings %2d  ours: %d names, %d rows, %d values differ' % (
                fname, code, result[:22], len(warnings), len(names), len(rows), differ)
            if kind and os.path.exists(out):
                o = outside(kind, out)
                if o:
                    line += '  %s: %d columns, %d rows' % (kind, len(o[0]), len(o[1]))
                    if fname == 'charsets':
                        shown = set(str(c) for row in o[1] for c in row) | set(str(c) for c in o[0])
                        texts = [r[0] for r in src_rows] + [src_names[2]]
                        line += ', outside lost %d of %d texts' % (sum(1 for x in texts if x not in shown), len(texts))
            print(line)

    if ONLY and 'readers' not in ONLY:
        sys.exit(0)
    # Readers of other encodings: (name, input code, path, the UTF-8 texts it holds)
    WANT = ['café', '€uro']
    inputs = []
    def put(name, data):
        path = os.path.join(d, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path
    for name, enc in (('latin1.csv', 'latin-1'), ('cp1252.csv', 'cp1252'), ('utf16le.csv', 'utf-16-le'),
                      ('utf16be.csv', 'utf-16-be'), ('utf8bom.csv', 'utf-8')):
        mark = '\ufeff' if 'utf' in enc else ''
        texts = ['café', 'naïve'] if enc == 'latin-1' else WANT
        inputs.append((name, 18, put(name, (mark + 't\n' + '\n'.join(texts) + '\n').encode(enc)), texts))
    for name, driver, enc, texts in (('cp1252.dbf', 0x03, 'cp1252', WANT), ('cp866.dbf', 0x65, 'cp866', ['привет']),
                                     ('nodriver.dbf', 0, 'cp1252', WANT)):
        head = struct.pack('<BBBBIHH', 3, 126, 1, 1, len(texts), 65, 13) + bytes(17) + bytes([driver]) + bytes(2)
        head += b'T'.ljust(11, b'\0') + b'C' + bytes(4) + bytes([12, 0]) + bytes(14) + b'\r'
        inputs.append((name, 3, put(name, head + b''.join(b' ' + x.encode(enc).ljust(12) for x in texts) + b'\x1a'), texts))
    if shutil.which('pspp'):
        sps = "SET LOCALE='windows-1252'.\nDATA LIST LIST /t (A10).\nBEGIN DATA\ncafé\n€uro\nEND DATA.\nSAVE OUTFILE='w1252.sav'.\n"
        put('w1252.sps', sps.encode('cp1252'))
        subprocess.run(['pspp', 'w1252.sps', '-o', os.devnull], cwd=d, capture_output=True)
        sav = os.path.join(d, 'w1252.sav')
        inputs.append(('w1252.sav', 22, sav, WANT))
        for code, name, _ in WRITERS:  # the Windows-1252 file through each writer and our reader
            out = os.path.join(d, 'via-' + name)
            subprocess.run([DCVCONV, '-x', '%d:%s' % (code, out), '22', sav], capture_output=True)
            if os.path.exists(out):
                inputs.append(('sav 1252 -> ' + name, code, out, WANT))
    for name, code, path, texts in inputs:
        out = path + '.out.csv'
        r = subprocess.run([DCVCONV, '-x', '18:%s' % out, str(code), path], capture_output=True)
        try:
            with open(out, encoding='utf-8') as f:
                got = [row[0] for row in list(csv.reader(f))[1:]] if 'sobj' not in name else []
            if 'sobj' in name:
                with open(out, encoding='utf-8') as f:
                    got = [row[-1] for row in list(csv.reader(f))[1:]]
            if got[:1] in (['t'], ['T']):  # a one-column text file's name read as a value
                got = got[1:]
            verdict = 'as written' if got == texts else 'differs: %r' % got[:3]
        except (OSError, UnicodeDecodeError) as e:
            verdict = 'not UTF-8 text: %s' % str(e)[:60]
        print('reader   %-26s -> csv: %s' % (name, verdict))
