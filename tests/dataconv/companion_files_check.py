"""Files made beside an output are made as the output is: the schema of
delimited (18) and fixed-column (19) text and the data file of Triple-S (57)
never follow a link planted under their name, and a companion that cannot
be made (a link, a directory) fails the conversion with nothing left behind.
A regular file of that name is replaced, and what is written reads back
(pandas reads the CSV; our reader reads the fixed-column text through its
schema).  The plain and compound files of option 113 are made the same way.  Usage: companion_files_check.py DCVCONV"""
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile

import olefile
import pandas as pd

DCVCONV = os.path.abspath(sys.argv[1])
failures = []
tmp = tempfile.mkdtemp()


def check(what, got, want):
    if got != want:
        failures.append('%s: %r, wanted %r' % (what, got, want))


def run(*args):
    p = subprocess.run([DCVCONV, *args], capture_output=True, text=True, cwd=tmp)
    return p.returncode, p.stdout + p.stderr


src = os.path.join(tmp, 'in.csv')
pd.DataFrame({'k': [1, 2, 3, 4, 5], 's': ['a', 'bb', 'ccc', '', 'e'],
              'x': [1.5, -2.25, 3.0, 4.125, 1e6]}).to_csv(src, index=False)

# (code, output name, companion name)
cases = [(18, 'out.csv', 'out.SCH'), (19, 'out.txt', 'out.SCH'), (57, 'out.sss', 'out.asc')]
for code, out, comp in cases:
    d = os.path.join(tmp, 'c%d' % code)
    os.makedirs(d)
    victim = os.path.join(tmp, 'victim%d.txt' % code)
    with open(victim, 'w') as f:
        f.write('keep me\n')

    # A link planted under the companion's name: not followed, the run fails.
    os.symlink(os.path.join('..', os.path.basename(victim)), os.path.join(d, comp))
    rc, log = run('-x', '%d:c%d/%s' % (code, code, out), '18', 'in.csv')
    check('%d link: victim kept' % code, open(victim).read(), 'keep me\n')
    check('%d link: fails' % code, (rc != 0, 'wrote' in log, 'symbolic link' in log), (True, False, True))
    check('%d link: nothing left' % code, sorted(os.listdir(d)), [comp])
    check('%d link: the link itself stays' % code, os.path.islink(os.path.join(d, comp)), True)
    os.unlink(os.path.join(d, comp))

    # A directory under the companion's name: the run fails, nothing is left.
    os.makedirs(os.path.join(d, comp))
    rc, log = run('-x', '%d:c%d/%s' % (code, code, out), '18', 'in.csv')
    check('%d directory: fails' % code, (rc != 0, 'wrote' in log, 'directory' in log), (True, False, True))
    check('%d directory: nothing left' % code, sorted(os.listdir(d)), [comp])
    os.rmdir(os.path.join(d, comp))

    # A regular file of that name is replaced, and the output reads back.
    with open(os.path.join(d, comp), 'w') as f:
        f.write('stale\n' * 1000)
    rc, log = run('-x', '%d:c%d/%s' % (code, code, out), '18', 'in.csv')
    check('%d regular: written' % code, (rc, 'wrote 5' in log), (0, True))
    check('%d regular: replaced' % code, 'stale' in open(os.path.join(d, comp)).read(), False)
    rc, log = run(str(code), 'c%d/%s' % (code, out))
    recs = [l.split('\t')[1:] for l in log.splitlines() if l.startswith('rec\t')]
    check('%d regular: reads back' % code, [r[1] for r in recs],
          ['0:a', '0:bb', '0:ccc', '1:', '0:e'])
    if code == 18:
        df = pd.read_csv(os.path.join(d, out), keep_default_na=False)
        check('18 regular: pandas reads it', list(df['x']), [1.5, -2.25, 3.0, 4.125, 1e6])

# Option 113 copies a plain file into a stream of a compound file and back:
# both outputs are made as any output is, so a planted link is not written
# through; what is written opens in olefile.
lib = ctypes.CDLL(os.path.join(os.path.dirname(DCVCONV), 'libdataconv.so'))
h = lib.DCV_OpenEnvironment()
d = os.path.join(tmp, 'doc')
os.makedirs(d)
victim = os.path.join(d, 'victim')
open(victim, 'w').write('keep me\n')
open(os.path.join(d, 'plain'), 'w').write('payload\n')
os.symlink('victim', os.path.join(d, 'link.xls'))
os.symlink('victim', os.path.join(d, 'link.txt'))
docfile = lambda arg: lib.DCV_SetOption(h, 113, 0, ctypes.c_char_p(arg.replace('@', d + '/').encode()))
check('113 into a link: refused', docfile('>@plain;@link.xls;Workbook'), -1)
check('113 into a file', docfile('>@plain;@new.xls;Workbook'), 0)
ole = olefile.OleFileIO(os.path.join(d, 'new.xls'))
check('113: olefile reads the stream', ole.openstream('Workbook').read(), b'payload\n')
ole.close()
check('113 out to a link: refused', docfile('<@new.xls;@link.txt;Workbook'), -1)
check('113 out to a file', (docfile('<@new.xls;@back.txt;Workbook'), open(os.path.join(d, 'back.txt')).read()),
      (0, 'payload\n'))
check('113: the link target kept', open(victim).read(), 'keep me\n')
lib.DCV_CloseEnvironment(h)

shutil.rmtree(tmp, ignore_errors=True)
for f in failures[:30]:
    print(f)
sys.exit(1 if failures else 0)
