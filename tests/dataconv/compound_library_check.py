"""libgsf (compound files: Excel 97 workbooks) and the GLib libraries under
it are loaded by the conversion library only when a compound file is opened
or created: a conversion between other formats starts none of them (the
dynamic loader's own report, LD_DEBUG=libs, lists every library it starts),
and workbooks are still written and read — xlrd reads what dcvconv wrote,
and dcvconv reads LibreOffice's workbook.
Usage: compound_library_check.py DCVCONV"""
import os
import re
import subprocess
import sys
import tempfile

import xlrd

DCVCONV = os.path.abspath(sys.argv[1])
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures')
GLIB = re.compile(r'calling init: \S*/(libgsf-1|libglib-2\.0|libgobject-2\.0|libgio-2\.0)\.so')
failures = []


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(args, cwd):
    """dcvconv with the loader's report: (status, the GLib-world libraries
    started, its own lines on either stream, standard output)."""
    env = dict(os.environ, LD_DEBUG='libs')
    p = subprocess.run([DCVCONV] + args, cwd=cwd, capture_output=True, text=True, env=env)
    started = sorted(set(m.group(1) for m in GLIB.finditer(p.stderr)))
    own = [l for l in (p.stdout + p.stderr).splitlines() if not re.match(r'\s*\d+:', l)]
    return p.returncode, started, own, p.stdout


with tempfile.TemporaryDirectory() as tmp:
    with open(os.path.join(tmp, 'in.csv'), 'w') as f:
        f.write('a,b\n1,x\n2.5,y\n')

    # conversions that touch no compound file start no GLib library
    for code, name in ((22, 'o.sav'), (29, 'o.mat'), (14, 'o.dta'), (54, 'o.xlsx'), (18, 'o.csv')):
        status, started, own, _ = run(['-x', '%d:%s' % (code, name), '18', 'in.csv'], tmp)
        check('%s: status' % name, status, 0)
        check('%s: said written' % name, 'wrote 2' in own, True)
        check('%s: libraries started' % name, started, [])

    # an Excel 97 workbook: libgsf started, the file a workbook xlrd reads
    status, started, own, _ = run(['-x', '48:o.xls', '18', 'in.csv'], tmp)
    check('o.xls: status', status, 0)
    check('o.xls: libgsf started', 'libgsf-1' in started, True)
    if status == 0:
        sheet = xlrd.open_workbook(os.path.join(tmp, 'o.xls')).sheet_by_index(0)
        check('o.xls read back by xlrd', [sheet.row_values(r) for r in range(sheet.nrows)],
              [['a', 'b'], [1.0, 'x'], [2.5, 'y']])

    # and LibreOffice's workbook read (its first row of records shown)
    status, started, own, out = run(['48', os.path.join(FIXTURES, 'libreoffice.xls')], tmp)
    check('libreoffice.xls: status', status, 0)
    check('libreoffice.xls: libgsf started', 'libgsf-1' in started, True)
    check('libreoffice.xls: records', any(l.startswith('rec') for l in out.splitlines()), True)

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok')
