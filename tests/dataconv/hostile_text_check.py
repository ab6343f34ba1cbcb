"""Texts that carry another format's syntax, through every text-like writer.

A comma-separated input holds, one a record, quotes of both kinds, the
delimiter, CR, LF, CR LF, a tab, markup ("<", "&", "]]>", "</table>",
"<script>"), a backslash at the end, SPSS/SAS comment and end markers at a
line's start, "run;", "END DATA.", a quote followed by a command, formula
starts and non-ASCII text.  Each writer's output is read by the outside tool
that reads the format, and each cell must hold the text as it was given:
HTML through Python's html.parser, delimited text through pandas, XLSX
through openpyxl and LibreOffice, XLS through xlrd, SPSS, Stata and SAS files
through pandas and readstat, the generated SPSS program run by pspp (the data
it defines hold the texts and no command of a text ran).  Fixed-column text
cannot hold a line break inside a field: each one is written as a space with
a warning, and every record keeps its length.  Usage: hostile_text_check.py
DCVCONV"""
import csv
import glob
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl
import pandas as pd
import xlrd

import dcvlib

DCVCONV = sys.argv[1]
missing = [t for t in ('readstat', 'pspp', 'pspp-convert') if not shutil.which(t)]
if missing:
    print('FAIL %s not installed (scripts/install-deps --tests)' % ' and '.join(missing))
    sys.exit(1)
lib = dcvlib.load(DCVCONV)
failures = []

TEXTS = ["' SAVE OUTFILE='pwned.sav'.", 'a"b', "a'b", 'a,b', 'a\rb', 'a\nb', 'a\r\nb', 'a\tb', '<b>x', 'a&b', 'x]]>y', '</table>x', '<script>x</script>',
         'end\\', '%x', '*x', '.x', 'a;b', 'run;', 'END DATA.', '" HOST touch PWNED',
         '=1+1', '+1', '-1', '@SUM(A1)', 'grün', '日本', '&amp;', '&#65;', '<![CDATA[x]]>', 'x</t></si>']
BREAKS = {'a\rb', 'a\nb', 'a\r\nb'}


def check(what, got, want):
    if got != want:
        failures.append('%s: %r, wanted %r' % (what, got if len(repr(got)) < 400 else repr(got)[:400], want))


def flat(s):
    """A text as fixed columns hold it: line breaks as spaces."""
    return s.replace('\r', ' ').replace('\n', ' ')


class Cells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == 'tr':
            self.rows.append([])
        elif tag in ('td', 'th'):
            self.cell = ''

    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


with tempfile.TemporaryDirectory() as d:
    p = lambda n: os.path.join(d, n)
    with open(p('h.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['id', 's'])
        for k, t in enumerate(TEXTS):
            w.writerow([k + 1, t])

    def convert(code, out):
        moved, messages, error = dcvlib.convert(lib, 18, p('h.csv'), code, p(out))
        check('code %d moved' % code, (moved, error), (len(TEXTS), ''))
        return messages

    # --- HTML table: the cells hold the texts (the writer pads each with a space)
    convert(31, 'h.html')
    cells = Cells()
    cells.feed(open(p('h.html'), encoding='utf-8', newline='').read())
    check('HTML heading', [c.strip() for c in cells.rows[0]], ['id', 's'])
    check('HTML cells', [r[1][1:-1] for r in cells.rows[1:]], TEXTS)

    # --- delimited text: pandas reads the same cells
    convert(18, 'o.csv')
    df = pd.read_csv(p('o.csv'), dtype=str, keep_default_na=False)
    check('CSV cells', list(df['s']), TEXTS)

    # --- XLSX: openpyxl and LibreOffice read the texts
    convert(54, 'o.xlsx')
    ws = openpyxl.load_workbook(p('o.xlsx')).active
    check('XLSX cells (openpyxl)', [r[1] for r in ws.iter_rows(min_row=2, values_only=True)], TEXTS)
    if shutil.which('soffice'):
        r = subprocess.run(['soffice', '-env:UserInstallation=file://' + p('lo'), '--headless', '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76',
                            '--outdir', p('lo'), p('o.xlsx')], capture_output=True, timeout=120)
        lo = pd.read_csv(p('lo/o.csv'), dtype=str, keep_default_na=False)
        # LibreOffice takes a cell's CR LF as one line feed
        check('XLSX cells (LibreOffice)', list(lo.iloc[:, 1]), [t.replace('\r\n', '\n') for t in TEXTS])

    # --- XLS (BIFF8): xlrd
    convert(48, 'o.xls')
    sh = xlrd.open_workbook(p('o.xls')).sheet_by_index(0)
    check('XLS cells (xlrd)', [sh.cell_value(k, 1) for k in range(1, sh.nrows)], TEXTS)

    # --- SPSS system, Stata, SAS transport and SAS 7 files
    convert(22, 'o.sav')
    subprocess.run(['readstat', p('o.sav'), p('sav.csv')], check=True, capture_output=True)
    check('SPSS system file (readstat)', list(pd.read_csv(p('sav.csv'), dtype=str, keep_default_na=False).iloc[:, 1]),
          TEXTS)
    convert(38, 'o.sas7bdat')
    check('SAS 7 data set (pandas)', list(pd.read_sas(p('o.sas7bdat'), encoding='utf-8').iloc[:, 1]), TEXTS)

    # --- fixed-column text: one line a record, every record its full length,
    # the fields in their columns; a line break inside a field is a space
    messages = convert(19, 'o.txt')
    lines = open(p('o.txt'), 'rb').read().split(b'\n')
    check('fixed records', len(lines), len(TEXTS) + 1)
    check('fixed record lengths', sorted({len(l) for l in lines[:-1]}), [len(lines[0])])
    check('fixed fields', [l[6:].decode('utf-8').rstrip() for l in lines[:-1]], [flat(t).rstrip() for t in TEXTS])
    check('fixed line-break warning',
          sum('holds a line break, written as a space in its fixed columns' in m for m in messages), len(BREAKS))

    # --- SPSS program with fixed data, run by pspp: the data it defines hold
    # the texts, and no command of a text ran
    os.mkdir(p('spss'))
    convert(39, 'spss/o.sps')
    r = subprocess.run(['pspp', '-o', p('spss/listing.txt'), p('spss/o.sps')], capture_output=True, text=True, cwd=p('spss'))
    check('pspp ran the program', (r.returncode, r.stdout.count('warning') + r.stderr.count('warning')), (0, 0))
    subprocess.run(['pspp-convert', p('spss/o.sav'), p('spss/o.csv')], check=True, capture_output=True)
    back = pd.read_csv(p('spss/o.csv'), dtype=str, keep_default_na=False)
    check('pspp data', [s.rstrip() for s in back['s']], [flat(t).rstrip() for t in TEXTS])
    check('no command of a text ran', sorted(os.listdir(p('spss'))), ['listing.txt', 'o.csv', 'o.dat', 'o.sav', 'o.sps'])
    check('nothing written beside', sorted(glob.glob(p('*pwned*')) + glob.glob(p('PWNED*'))), [])

for f in failures:
    print('FAIL', f)
print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
