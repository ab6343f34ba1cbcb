"""Generated programs: a code-39 SPSS program (labels, value labels, missing
values) runs in pspp and the .sav it saves holds every value, label and
missing value by pspp-convert and DISPLAY DICTIONARY; the code-41 Stata
program writes its dictionary beside the .dta path, its missing-value
condition reads x == 9 | x >= 95 && x <= 99, pandas' read_fwf reads the
.dat by the .dct columns, and a value label that would end its string and
its command under #delimit ; stays one literal.  Usage: programs_check.py DCVCONV"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = sys.argv[1]
failures = []
tmp = tempfile.mkdtemp()
try:
    with open(os.path.join(tmp, 's.sch'), 'w') as f:
        f.write('FILE data.txt\nVARIABLES\n  id 1-4\n  name 5-24 (A)\n'
                '  x 25-32 (F8.2) [9, 95 thru 99] {It\'s x: "$HOME" `y\'} \\xl\n'
                'VALUE LABELS\n  \\xl\n     1 "one"\n     2 "two"\n')
    with open(os.path.join(tmp, 'data.txt'), 'w') as f:
        f.write('   1Ann                 12345678\n   2Bob                 00000900\n'
                '   3                    00009700\n   4Dee                 00000250\n')
    want = [(1, 'Ann', 123456.78), (2, 'Bob', 9.0), (3, None, 97.0), (4, 'Dee', 2.5)]
    sch = os.path.join(tmp, 's.sch')

    sps = os.path.join(tmp, 'p.sps')
    r = subprocess.run([DCVCONV, '-x', '39:' + sps, '46', sch], capture_output=True, text=True)
    if 'wrote 4' not in r.stdout:
        failures.append('code 39: %s' % r.stdout)
    if shutil.which('pspp'):
        p = subprocess.run(['pspp', sps, '-o', os.path.join(tmp, 'run.txt')], capture_output=True, text=True,
                           cwd=tmp)
        if p.returncode != 0 or 'error' in p.stdout + p.stderr:
            failures.append('pspp: %s %s' % (p.stdout[:500], p.stderr[:500]))
        sav = os.path.join(tmp, 'p.sav')
        subprocess.run(['pspp-convert', sav, os.path.join(tmp, 'p.csv')], check=False)
        got = pd.read_csv(os.path.join(tmp, 'p.csv'))
        for i, (a, b, c) in enumerate(want):
            row = got.iloc[i]
            if row['id'] != a or (b is None) != pd.isna(row['name']) or (b and row['name'] != b) or row['x'] != c:
                failures.append('sav row %d: %r' % (i, list(row)))
        with open(os.path.join(tmp, 'd.sps'), 'w') as f:
            f.write('GET FILE="%s".\nDISPLAY DICTIONARY.\n' % sav)
        d = subprocess.run(['pspp', os.path.join(tmp, 'd.sps'), '-O', 'format=csv', '-o',
                            os.path.join(tmp, 'dict.csv')], capture_output=True, text=True)
        text = open(os.path.join(tmp, 'dict.csv')).read()
        for need in ['It\'s x: ""$HOME"" `y\'', '95 THRU 99; 9', 'one', 'two']:
            if need not in text:
                failures.append('DISPLAY DICTIONARY lacks %r:\n%s' % (need, text[:800]))
    else:
        failures.append('pspp is not installed (scripts/install-deps --tests)')

    do = os.path.join(tmp, 'run.2', 'out.do')
    os.mkdir(os.path.dirname(do))
    r = subprocess.run([DCVCONV, '-x', '41:' + do, '46', sch], capture_output=True, text=True)
    dct = os.path.join(tmp, 'run.2', 'out.dct')
    prog = open(do).read()
    if 'local dct_name "%s"' % dct not in prog:
        failures.append('do-file does not name %s' % dct)
    if ' replace x = .  if x == 9 | x >= 95 && x <= 99 ;' not in prog:
        failures.append('missing-value condition: %s' % prog)
    if '$HOME' in prog.replace('\\$HOME', ''):
        failures.append('a dollar left active in the do-file')
    cols = []
    for line in open(dct):
        m = re.match(r'\s*_column\((\d+)\)\s+(\S+)\s+(\S+)\s+%(\d+)[sf]', line)
        if m:
            cols.append((m.group(3), int(m.group(1)) - 1, int(m.group(4))))
    fwf = pd.read_fwf(os.path.join(tmp, 'run.2', 'out.dat'), colspecs=[(s, s + w) for _, s, w in cols],
                      names=[n for n, _, _ in cols], header=None)
    for i, (a, b, c) in enumerate(want):
        row = fwf.iloc[i]
        if row['id'] != a or (b is None) != pd.isna(row['name']) or (b and row['name'] != b) or row['x'] != c:
            failures.append('dat row %d: %r' % (i, list(row)))

    # A value label that closes a compound string and ends the command
    # under #delimit ; stays one literal: every command of the section is a
    # label command, and no shell command is among them.
    with open(os.path.join(tmp, 'h.sch'), 'w') as f:
        f.write('FILE data.txt\nVARIABLES\n  id 1-4 \\xl\nVALUE LABELS\n  \\xl\n'
                '     1 {a"\' ; shell touch PWNED ; di "}\n')
    hdo = os.path.join(tmp, 'h.do')
    r = subprocess.run([DCVCONV, '-x', '41:' + hdo, '46', os.path.join(tmp, 'h.sch')], capture_output=True, text=True,
                       cwd=tmp)
    prog = open(hdo).read()
    section = prog.split('#delimit ;\n', 1)[1].split('#delimit cr', 1)[0]
    commands = [c.strip() for c in section.split(';') if c.strip()]
    if [c.split()[:2] for c in commands] != [['label', 'define'], ['label', 'values']]:
        failures.append('value-label section splits into %r' % commands)
    if '`"{a\'\' , shell touch PWNED , di ""\'' not in prog:
        failures.append('value label not written as one literal:\n%s' % prog)
finally:
    shutil.rmtree(tmp)
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
