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
import xml.etree.ElementTree as ET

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

    # --- Lotus worksheet: LibreOffice reads the printable ASCII texts as
    # written; a label cannot hold a line break, a tab or non-ASCII text,
    # and the first such text is said
    messages = convert(0, 'o.wk1')
    check('Lotus charset warning', sum("Lotus worksheet's labels cannot hold" in m for m in messages), 1)
    if shutil.which('soffice'):
        subprocess.run(['soffice', '-env:UserInstallation=file://' + p('lo'), '--headless', '--convert-to',
                        'csv:Text - txt - csv (StarCalc):44,34,76', '--outdir', p('lo'), p('o.wk1')],
                       capture_output=True, timeout=120)
        lotus = list(pd.read_csv(p('lo/o.csv'), dtype=str, keep_default_na=False).iloc[:, 1])
        printable = [k for k, t in enumerate(TEXTS) if all(' ' <= c < '\x7f' for c in t)]
        check('Lotus cells (LibreOffice)', [lotus[k] for k in printable], [TEXTS[k] for k in printable])

    # --- XLS (BIFF8): xlrd
    convert(48, 'o.xls')
    sh = xlrd.open_workbook(p('o.xls')).sheet_by_index(0)
    check('XLS cells (xlrd)', [sh.cell_value(k, 1) for k in range(1, sh.nrows)], TEXTS)

    # --- BIFF2 and Stata files name no encoding: xlrd and pandas read the
    # ASCII texts as written; a non-ASCII text is said once (BIFF2), a text
    # outside Windows-1252, in which a Stata file holds its text, once (Stata)
    ascii_texts = [t for t in TEXTS if t.isascii()]
    with open(p('ascii.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['id', 's'])
        for k, t in enumerate(ascii_texts):
            w.writerow([k + 1, t])
    def biff2_cells(f):
        with open(os.devnull, 'w') as quiet:  # xlrd's note that the file names no code page
            sheet = xlrd.open_workbook(f, logfile=quiet).sheet_by_index(0)
        return [sheet.cell_value(k, 1) for k in range(1, sheet.nrows)]

    for code, out, read in ((7, 'o2.xls', biff2_cells),
                            (14, 'o.dta', lambda f: list(pd.read_stata(f).iloc[:, 1]))):
        moved, messages, error = dcvlib.convert(lib, 18, p('ascii.csv'), code, p(out))
        check('code %d ASCII texts' % code, (moved, error, read(p(out))), (len(ascii_texts), '', ascii_texts))
        check('code %d says nothing of ASCII texts' % code, [m for m in messages if 'non-ASCII' in m], [])
        messages = convert(code, out)
        words = 'non-ASCII' if code == 7 else "outside Windows-1252) were written as '?'"
        check('code %d says non-ASCII text once' % code, sum(words in m for m in messages), 1)

    # --- SPSS system, Stata, SAS transport and SAS 7 files
    convert(22, 'o.sav')
    subprocess.run(['readstat', p('o.sav'), p('sav.csv')], check=True, capture_output=True)
    check('SPSS system file (readstat)', list(pd.read_csv(p('sav.csv'), dtype=str, keep_default_na=False).iloc[:, 1]),
          TEXTS)
    convert(38, 'o.sas7bdat')
    check('SAS 7 data set (pandas)', list(pd.read_sas(p('o.sas7bdat'), encoding='utf-8').iloc[:, 1]), TEXTS)

    # --- SPSS portable file: pspp reads the texts; a line break is a space
    messages = convert(13, 'o.por')
    r = subprocess.run(['pspp-convert', p('o.por'), p('por.csv')], capture_output=True, text=True)
    check('pspp reads the portable file', (r.returncode, r.stderr), (0, ''))
    if r.returncode:
        open(p('por.csv'), 'w').write('id,s\n' + '0,\n' * len(TEXTS))
    # (the portable character set holds printable ASCII only: pspp reads a
    # text up to a tab or a non-ASCII character, which the writer says; and
    # pspp reads the table's "#" as "$", so those texts are left out here)
    in_set = [k for k, t in enumerate(TEXTS) if all(' ' <= c < '\x7f' or c in '\r\n' for c in t) and '#' not in t]
    por = list(pd.read_csv(p('por.csv'), dtype=str, keep_default_na=False).iloc[:, 1])
    check('SPSS portable file (pspp)', [por[k].rstrip() for k in in_set], [flat(TEXTS[k]).rstrip() for k in in_set])
    check('portable character set warning', sum("portable file's character set lacks" in m for m in messages), 1)
    check('portable data line-break warnings',
          sum('holds a line break, written as a space in the portable file' in m for m in messages), len(BREAKS))

    # --- fixed-column text: one line a record, every record its full length,
    # the fields in their columns; a line break inside a field is a space
    messages = convert(19, 'o.txt')
    lines = open(p('o.txt'), 'rb').read().split(b'\n')
    check('fixed records', len(lines), len(TEXTS) + 1)
    check('fixed record lengths', sorted({len(l) for l in lines[:-1]}), [len(lines[0])])
    check('fixed fields', [l[6:].decode('utf-8').rstrip() for l in lines[:-1]], [flat(t).rstrip() for t in TEXTS])
    check('fixed line-break warning',
          sum('holds a line break, written as a space in its fixed columns' in m for m in messages), len(BREAKS))

    # --- Epi Info: the records after the two field lines are fixed columns too
    messages = convert(32, 'o.rec')
    lines = open(p('o.rec'), 'rb').read().split(b'\r\n')[3:-1]
    check('Epi Info records', (len(lines), sorted({len(l) for l in lines})), (len(TEXTS), [len(lines[0])]))
    check('Epi Info fields', [l[6:-1].decode('utf-8').rstrip() for l in lines], [flat(t).rstrip() for t in TEXTS])
    check('Epi Info line-break warning',
          sum('holds a line break, written as a space in its fixed columns' in m for m in messages), len(BREAKS))
    names, rows, _ = dcvlib.records(DCVCONV, 32, p('o.rec'))
    check('Epi Info read back', [r[1][1].rstrip() for r in rows], [flat(t).rstrip() for t in TEXTS])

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

    # --- Triple-S: the definition is XML that parses, the comma-separated
    # data hold the texts; a line break is a space there, with a warning
    messages = convert(57, 'o.sss')
    ET.parse(p('o.sss'))
    asc = pd.read_csv(p('o.asc'), header=None, dtype=str, keep_default_na=False)
    check('Triple-S data', list(asc[1]), [flat(t) for t in TEXTS])
    check('Triple-S line-break warning',
          sum('holds a line break, written as a space in the Triple-S data' in m for m in messages), len(BREAKS))

    # --- MineSet: the texts come back from the data file; a name holding a
    # grave accent (the schema's quote) is written with "_", and said
    convert(34, 'o.schema')
    names, rows, lines = dcvlib.records(DCVCONV, 34, p('o.schema'))
    check('MineSet texts', [r[1][1] for r in rows], TEXTS)
    with open(p('n.csv'), 'w') as f:
        f.write('a`b,c\\,d;e\n1,2,3\n')
    moved, messages, error = dcvlib.convert(lib, 18, p('n.csv'), 34, p('n.schema'))
    names, rows, lines = dcvlib.records(DCVCONV, 34, p('n.schema'))
    # (the listing writes a backslash in a name as two)
    check('MineSet names', (names, [t for _, t in rows[0]]), (['a_b', 'c' + '\\' * 2, 'd;e'], ['1', '2', '3']))
    check('MineSet name warning', [m for m in messages if 'MineSet' in m],
          ['Warning: variable name a`b cannot be written in a MineSet schema; it is written as a_b'])

    # --- labels: pspp writes a system file whose variable, value and file
    # labels hold the specials; the SPSS program and system and portable
    # files we write from it give pspp the same labels (line breaks in a
    # program's labels are spaces, as the program's strings cannot hold them)
    LABELS = {'x': 'lab "q" \'sq\' <b>&amp; ]]> ; run; END DATA.', 's': '* comment . x%y\\',
              'z': 'a\n*/ SAVE OUTFILE=\'p.sav\'\r\n. END DATA.'}
    VLABELS = [('1', 'one " HOST touch PWNED'), ('2', '</table><script>'), ('3', 'grün 日本\nEND DATA.')]
    SLABELS = [('a', "it's; SAVE OUTFILE=\"pwned.sav\"."), ('b', '%macro &x \\')]
    hexq = lambda t: "X'%s'" % t.encode('utf-8').hex().upper()
    os.mkdir(p('lab'))
    with open(p('lab/mk.sps'), 'w', encoding='utf-8') as f:
        f.write('DATA LIST LIST /x (F8.0) s (A8) z (F8.0).\nBEGIN DATA\n1 "a" 1\n2 "b" 2\n3 "a" 3\nEND DATA.\n')
        f.write('VARIABLE LABELS %s.\n' % ' /'.join('%s %s' % (k, hexq(v)) for k, v in LABELS.items()))
        f.write('VALUE LABELS x %s.\n' % ' '.join('%s %s' % (k, hexq(v)) for k, v in VLABELS))
        f.write('VALUE LABELS s %s.\n' % ' '.join('%s %s' % (hexq(k), hexq(v)) for k, v in SLABELS))
        f.write("SAVE OUTFILE='in.sav'.\n")
    subprocess.run(['pspp', '-o', p('lab/mk.txt'), p('lab/mk.sps')], check=True, capture_output=True, cwd=p('lab'))

    def dictionary(get):
        """pspp's variable labels and value labels of a file it opens."""
        with open(p('lab/show.sps'), 'w') as f:
            f.write(get + '\nDISPLAY DICTIONARY.\n')
        r = subprocess.run(['pspp', '-o', p('lab/show.csv'), p('lab/show.sps')], capture_output=True, text=True,
                           cwd=p('lab'))
        if r.returncode != 0:
            failures.append('pspp cannot read the file (%s): %s' % (get, r.stdout + r.stderr))
            return {}, []
        tables = open(p('lab/show.csv'), encoding='utf-8', newline='').read().split('Table: ')
        var = list(csv.reader(tables[1].splitlines(True)[1:]))
        val = list(csv.reader(tables[2].splitlines(True)[1:]))
        return ({r[0]: r[2] for r in var[1:] if r}, [(r[1], r[2]) for r in val[1:] if r])

    want_vars, want_vals = dictionary("GET FILE='in.sav'.")
    check('pspp wrote the labels', (want_vars, want_vals),
          (LABELS, VLABELS + SLABELS))
    # a portable file's labels are in upper case (the format's own rule, for
    # the ASCII letters)
    upper = lambda t: ''.join(c.upper() if c < '\x80' else c for c in flat(t))
    for code, out, get, fix in ((22, 'o.sav', "GET FILE='o.sav'.", lambda t: t),
                                (13, 'o.por', "IMPORT FILE='o.por'.", upper),
                                (39, 'o.sps', None, flat)):
        moved, messages, error = dcvlib.convert(lib, 22, p('lab/in.sav'), code, p('lab/' + out))
        check('code %d labels moved' % code, (moved, error), (3, ''))
        if get is None:
            r = subprocess.run(['pspp', '-o', p('lab/run.txt'), p('lab/' + out)], capture_output=True, cwd=p('lab'))
            check('pspp ran the labelled program', r.returncode, 0)
            get = "GET FILE='o.sav'."
        got_vars, got_vals = dictionary(get)
        if code == 13:
            # names and labels in upper case, the format's rule; numbers as
            # pspp shows them; the label with non-ASCII text is cut by pspp
            got_vars = {k.lower(): v for k, v in got_vars.items()}
            got_vals = [('%g' % float(k) if k[0].isdigit() else k, v) for k, v in got_vals if k != '3.00']
        check('code %d variable labels' % code, got_vars, {k: fix(v) for k, v in LABELS.items()})
        check('code %d value labels' % code, got_vals,
              [(k, fix(v)) for k, v in VLABELS + SLABELS if code != 13 or k != '3'])
        if code == 13:
            check('portable line-break warnings', sum('written as a space in the portable file' in m for m in messages),
                  2)
    check('no command of a label ran', sorted(glob.glob(p('lab/*pwned*')) + glob.glob(p('lab/p.sav'))), [])

    # --- XLSX texts that read as the spreadsheet's own escape _xHHHH_: the
    # writer escapes their underscore (_x005F_), so LibreOffice and openpyxl
    # read the text as written, not the character (a_x000D_b once came back
    # holding a line break); the library's reader takes the escapes back
    XTEXTS = ['_x0041_', 'a_x000D_b', '_x005F_', '_x00e9_', 'x_x', '_x12_', '__x0041__', '_X0041_']
    with open(p('x.csv'), 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f)
        w.writerow(['id', 's'])
        for k, t in enumerate(XTEXTS):
            w.writerow([k + 1, t])
    moved, messages, error = dcvlib.convert(lib, 18, p('x.csv'), 54, p('x.xlsx'))
    check('XLSX escapes moved', (moved, error), (len(XTEXTS), ''))
    ws = openpyxl.load_workbook(p('x.xlsx')).active
    # (openpyxl reads any _x005F_ as "_", even one that is itself escaped)
    check('XLSX escapes (openpyxl)', [r[1] for r in ws.iter_rows(min_row=2, values_only=True) if r[1] != '_'],
          [t for t in XTEXTS if t != '_x005F_'])
    if shutil.which('soffice'):
        subprocess.run(['soffice', '-env:UserInstallation=file://' + p('lo'), '--headless', '--convert-to',
                        'csv:Text - txt - csv (StarCalc):44,34,76', '--outdir', p('lo'), p('x.xlsx')],
                       capture_output=True, timeout=120)
        check('XLSX escapes (LibreOffice)', list(pd.read_csv(p('lo/x.csv'), dtype=str, keep_default_na=False).iloc[:, 1]),
              XTEXTS)
    names, rows, _ = dcvlib.records(DCVCONV, 54, p('x.xlsx'))
    check('XLSX escapes read back', [r[1][1] for r in rows], XTEXTS)

    # --- labels in a data-list schema (codes 46, 53, 55): "//" starts a
    # comment anywhere on its lines, a variable label ends at "}" and a value
    # label at a double quote, so such texts are written changed, each said;
    # read back and saved, pspp finds every label in its place (a label
    # holding "//" once lost its end, and the value labels after it were
    # gone without a word)
    DL_LABELS = {'x': 'see http://x.org/ {a}b', 's': 'plain'}
    DL_VLABELS = [('1', 'one // two'), ('2', 'q "x"')]
    DL_SLABELS = [('a', 'c//d'), ('b', "it's")]
    os.mkdir(p('dl'))
    with open(p('dl/mk.sps'), 'w', encoding='utf-8') as f:
        f.write('DATA LIST LIST /x (F8.0) s (A8).\nBEGIN DATA\n1 "a"\n2 "b"\nEND DATA.\n')
        f.write('VARIABLE LABELS %s.\n' % ' /'.join('%s %s' % (k, hexq(v)) for k, v in DL_LABELS.items()))
        f.write('VALUE LABELS x %s.\n' % ' '.join('%s %s' % (k, hexq(v)) for k, v in DL_VLABELS))
        f.write('VALUE LABELS s %s.\n' % ' '.join('%s %s' % (hexq(k), hexq(v)) for k, v in DL_SLABELS))
        f.write("SAVE OUTFILE='in.sav'.\n")
    subprocess.run(['pspp', '-o', p('dl/mk.txt'), p('dl/mk.sps')], check=True, capture_output=True, cwd=p('dl'))
    for code in (46, 53, 55):
        out = 'dl/o%d.sps' % code
        moved, messages, error = dcvlib.convert(lib, 22, p('dl/in.sav'), code, p(out))
        check('code %d labels moved' % code, (moved, error), (2, ''))
        check('code %d changed labels said' % code, sorted(m.split(' holds')[0] for m in messages if 'data-list schema' in m),
              ['WARNING:A value label of variable s', 'WARNING:A value label of variable x',
               'WARNING:A value label of variable x', 'WARNING:The label of variable x'])
        moved, messages, error = dcvlib.convert(lib, code, p(out), 22, p('lab/dl%d.sav' % code))
        check('code %d read back' % code, (moved, error), (2, ''))
        got_vars, got_vals = dictionary("GET FILE='dl%d.sav'." % code)
        check('code %d labels read back' % code, (got_vars, got_vals),
              ({'x': 'see http:/ x.org/ {a)b', 's': 'plain'},
               [('1.00', 'one /  two'), ('2.00', "q 'x'"), ('a', 'c/ d'), ('b', "it's")]))

    # --- labels in a Stata program (code 41): under `#delimit ;` a semicolon
    # ends the command even between quotes, "//", "/*" and "*/" are comment
    # marks anywhere, and the dictionary's labels end at a double quote, so
    # such texts are written changed; each is said by variable, as the
    # data-list schemas say theirs (they were changed without a word)
    os.mkdir(p('st'))
    ST_LABELS = {'x': 'a;b //c', 'y': 'say "hi"', 'z': 'plain', 's': 'see /* here */'}
    ST_VLABELS = [('1', 'one; two'), ('2', 'c//d'), ('3', 'fine')]
    with open(p('st/mk.sps'), 'w', encoding='utf-8') as f:
        f.write('DATA LIST LIST /x (F8.0) y (F8.0) z (F8.0) s (A8).\nBEGIN DATA\n1 2 3 "a"\n2 3 4 "b"\nEND DATA.\n')
        f.write('VARIABLE LABELS %s.\n' % ' /'.join('%s %s' % (k, hexq(v)) for k, v in ST_LABELS.items()))
        f.write('VALUE LABELS x %s.\n' % ' '.join('%s %s' % (k, hexq(v)) for k, v in ST_VLABELS))
        f.write("MISSING VALUES s (%s).\n" % hexq('m;n'))
        f.write("SAVE OUTFILE='in.sav'.\n")
    subprocess.run(['pspp', '-o', p('st/mk.txt'), p('st/mk.sps')], check=True, capture_output=True, cwd=p('st'))
    moved, messages, error = dcvlib.convert(lib, 22, p('st/in.sav'), 41, p('st/o.do'))
    check('Stata program written', (moved, error), (2, ''))
    said = sorted(m for m in messages if 'Stata program cannot hold' in m)
    check('Stata program: changed labels said by variable', [m.split(' holds')[0] for m in said],
          ['WARNING:A missing value of variable s', 'WARNING:A value label of variable x',
           'WARNING:A value label of variable x', 'WARNING:The label of variable s',
           'WARNING:The label of variable x', 'WARNING:The label of variable y'])
    check('Stata program: what each is written as', [m.split('it is written as ')[1] for m in said],
          ['m,n', 'c/ /d', 'one, two', 'see / * here * /', 'a;b / /c', "say 'hi'"])
    with open(p('st/o.do'), encoding='utf-8') as f:
        do = f.read()
    with open(p('st/o.dct'), encoding='utf-8') as f:
        dct = f.read()
    # the commands of the `#delimit ;` part, split where Stata ends them: one
    # a label definition, one a label assignment, one a replace; no comment
    # mark in them (the program's own comment line taken out)
    part = do[do.index('#delimit ;') + len('#delimit ;'):do.index('#delimit cr')]
    part = '\n'.join(l for l in part.split('\n') if l.strip() != '/* User Missing Value Specifications */')
    commands = [' '.join(c.split()) for c in part.split(';') if c.strip()]
    check('Stata program: the commands under #delimit ;', [c.split(' ')[:2] for c in commands],
          [['label', 'define'], ['label', 'values'], ['replace', 's']])
    check('Stata program: no comment mark in the commands', [c for c in commands if '//' in c or '/*' in c or '*/' in c], [])
    check('Stata program: the value labels in their quotes', commands[0],
          'label define x 1 `"one, two"\' 2 `"c/ /d"\' 3 `"fine"\'')
    # each dictionary line: its label whole between one pair of quotes
    labels = {l.split()[2]: l.split('  "', 1)[1] for l in dct.split('\n') if '"' in l}
    check('Stata dictionary: labels between their quotes', labels,
          {'x': 'a;b / /c"', 'y': 'say \'hi\'"', 'z': 'plain"', 's': 'see / * here * /"'})
    check('Stata dictionary: two quotes a label', [l.count('"') for l in dct.split('\n') if '"' in l], [2, 2, 2, 2])
    check('Stata dictionary: no comment mark', [m for m in ('//', '/*', '*/') if m in dct], [])

    # --- names in a text schema: a Field line's name ends at its first comma
    # and the line at a line break, so such a name is written there with "_"
    # (said once a name); pandas reads the fixed columns the schema gives and
    # finds every value in its own column (a name holding a comma once moved
    # the columns of its field: its values came back missing or wrong)
    NAMES = ['a,b', 'e,Float,6,0', 'c\nd', 'q"r', 'x=y', '[s]', 'n;c', 'a\\']
    with open(p('names.csv'), 'w', newline='') as f:
        w = csv.writer(f)
        w.writerow(NAMES)
        w.writerow([str(k) if k % 2 else 't%d' % k for k in range(len(NAMES))])
    for code, out in ((19, 'names.txt'), (18, 'names2.csv')):
        moved, messages, error = dcvlib.convert(lib, 18, p('names.csv'), code, p(out))
        check('code %d names moved' % code, (moved, error), (1, ''))
        check('code %d schema name warnings' % code, [m for m in messages if 'text schema' in m],
              ['Warning: variable name %s cannot be written in a text schema; it is written there as %s' %
               (n, n.replace(',', '_').replace('\n', '_')) for n in NAMES[:3]])
        schema = [l.split('=', 1)[1] for l in open(p(out.split('.')[0] + '.SCH')).read().split('\n')
                  if l.startswith('Field')]
        check('code %d schema names' % code, [l.split(',', 1)[0] for l in schema],
              [n.replace(',', '_').replace('\n', '_') for n in NAMES])
        if code == 19:
            try:
                spans = [tuple(int(x) for x in l.split(',')[1:][1:4:2]) for l in schema]
            except ValueError:
                failures.append('the fixed schema does not parse: %r' % schema)
                continue
            df = pd.read_fwf(p(out), colspecs=[(st, st + wd) for wd, st in spans], header=None, dtype=str)
            check('fixed columns read by the schema', list(df.iloc[0]),
                  [str(k) if k % 2 else 't%d' % k for k in range(len(NAMES))])
        else:
            check('delimited names row', list(pd.read_csv(p(out), dtype=str).columns), NAMES)

for f in failures:
    print('FAIL', f)
print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
