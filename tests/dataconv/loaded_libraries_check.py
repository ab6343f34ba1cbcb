"""The conversion library loads libgsf (compound files: Excel 97 workbooks,
with the GLib libraries under it), libxml2 and minizip (XLSX workbooks, the
triple-S definitions) only when a file needs them: a conversion between
other formats starts none of them (the dynamic loader's own report,
LD_DEBUG=libs, lists every library it starts), and the workbooks are still
written and read — xlrd and openpyxl read what dcvconv wrote, and dcvconv
reads LibreOffice's workbook.
Usage: loaded_libraries_check.py DCVCONV"""
import os
import re
import subprocess
import sys
import tempfile

import openpyxl
import xlrd

DCVCONV = os.path.abspath(sys.argv[1])
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures')
LATE = re.compile(r'calling init: \S*/(libgsf-1|libglib-2\.0|libgobject-2\.0|libgio-2\.0|libxml2|libminizip|libicuuc)'
                  r'\.so')
failures = []


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(args, cwd):
    """dcvconv with the loader's report: (status, the libraries of the
    list above it started, its own lines on either stream, standard output)."""
    env = dict(os.environ, LD_DEBUG='libs')
    p = subprocess.run([DCVCONV] + args, cwd=cwd, capture_output=True, text=True, env=env)
    started = sorted(set(m.group(1) for m in LATE.finditer(p.stderr)))
    own = [l for l in (p.stdout + p.stderr).splitlines() if not re.match(r'\s*\d+:', l)]
    return p.returncode, started, own, p.stdout


with tempfile.TemporaryDirectory() as tmp:
    with open(os.path.join(tmp, 'in.csv'), 'w') as f:
        f.write('a,b\n1,x\n2.5,y\n')
    rows = [['a', 'b'], [1.0, 'x'], [2.5, 'y']]

    # conversions that touch no workbook start none of them
    for code, name in ((22, 'o.sav'), (29, 'o.mat'), (14, 'o.dta'), (38, 'o.sas7bdat'), (18, 'o.csv')):
        status, started, own, _ = run(['-x', '%d:%s' % (code, name), '18', 'in.csv'], tmp)
        check('%s: status' % name, status, 0)
        check('%s: said written' % name, 'wrote 2' in own, True)
        check('%s: libraries started' % name, started, [])

    # an Excel 97 workbook: libgsf started (and libxml2, which it needs), the
    # file a workbook xlrd reads
    status, started, own, _ = run(['-x', '48:o.xls', '18', 'in.csv'], tmp)
    check('o.xls: status', status, 0)
    check('o.xls: libgsf started', 'libgsf-1' in started, True)
    if status == 0:
        sheet = xlrd.open_workbook(os.path.join(tmp, 'o.xls')).sheet_by_index(0)
        check('o.xls read back by xlrd', [sheet.row_values(r) for r in range(sheet.nrows)], rows)

    # an XLSX workbook: minizip and libxml2, not libgsf; openpyxl reads it
    status, started, own, _ = run(['-x', '54:o.xlsx', '18', 'in.csv'], tmp)
    check('o.xlsx: status', status, 0)
    check('o.xlsx: libraries started', [s for s in started if s in ('libgsf-1', 'libminizip', 'libxml2')],
          ['libminizip', 'libxml2'])
    if status == 0:
        ws = openpyxl.load_workbook(os.path.join(tmp, 'o.xlsx')).active
        check('o.xlsx read back by openpyxl', [list(r) for r in ws.iter_rows(min_row=2, values_only=True)],
              [[1, 'x'], [2.5, 'y']])
        status, started, own, out = run(['54', 'o.xlsx'], tmp)
        check('o.xlsx read: status', status, 0)
        check('o.xlsx read: records', [l for l in out.splitlines() if l.startswith('rec')],
              ['rec\t0:1\t0:x', 'rec\t0:2.5\t0:y'])

    # and LibreOffice's Excel 97 workbook read
    status, started, own, out = run(['48', os.path.join(FIXTURES, 'libreoffice.xls')], tmp)
    check('libreoffice.xls: status', status, 0)
    check('libreoffice.xls: libgsf started', 'libgsf-1' in started, True)
    check('libreoffice.xls: records', any(l.startswith('rec') for l in out.splitlines()), True)

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok')
