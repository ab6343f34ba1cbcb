"""The output path "stdout" is standard output (the stream layer's rule):
dcvconv -x 18:stdout writes the converted text there and nothing else (its
own lines go to standard error), makes no file of that name and leaves one
that exists alone; through a pipe, a format whose writer goes back to patch
its header is gathered and sent whole (pandas reads it back), and the same
format into a regular file is read back by pandas.
Usage: stdout_output_check.py DCVCONV"""
import io
import os
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = os.path.abspath(sys.argv[1])
failures = []


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


with tempfile.TemporaryDirectory() as tmp:
    with open(os.path.join(tmp, 'in.csv'), 'w') as f:
        f.write('a,b\n1,x\n2.5,"y z"\n')

    # delimited text to standard output (a pipe): the data alone
    p = subprocess.run([DCVCONV, '-x', '18:stdout', '18', 'in.csv'], cwd=tmp, capture_output=True, text=True)
    check('status', p.returncode, 0)
    data = pd.read_csv(io.StringIO(p.stdout))
    check('columns', list(data.columns), ['a', 'b'])
    if list(data.columns) == ['a', 'b']:
        check('values', (list(data['a']), list(data['b'])), ([1.0, 2.5], ['x', 'y z']))
    check('own lines on standard error', [l for l in p.stderr.splitlines() if not l.startswith('dict')],
          ['wrote 2'])
    check('no file named stdout', os.path.exists(os.path.join(tmp, 'stdout')), False)

    # a file named stdout in the directory is neither written nor removed
    with open(os.path.join(tmp, 'stdout'), 'w') as f:
        f.write('kept\n')
    p = subprocess.run([DCVCONV, '-x', '18:stdout', '18', 'in.csv'], cwd=tmp, capture_output=True, text=True)
    check('with a file named stdout: status', p.returncode, 0)
    check('with a file named stdout: the data on standard output', p.stdout.splitlines()[:1], ['"a","b"'])
    check('the file named stdout kept', open(os.path.join(tmp, 'stdout')).read(), 'kept\n')

    # SAS 7 patches its header at the end: into a pipe it is gathered and
    # sent whole, and said written
    p = subprocess.run([DCVCONV, '-x', '38:stdout', '18', 'in.csv'], cwd=tmp, capture_output=True)
    err = p.stderr.decode(errors='replace')
    check('SAS into a pipe: status and message', (p.returncode, 'wrote 2' in err, 'error' in err), (0, True, False))
    try:
        sas = pd.read_sas(io.BytesIO(p.stdout), format='sas7bdat', encoding='latin-1')
        check('SAS from a pipe read back', (list(sas['A']), [s.strip() for s in sas['B']]), ([1.0, 2.5], ['x', 'y z']))
    except Exception as e:  # noqa: BLE001 - a broken file is the finding
        check('SAS from a pipe read back', type(e).__name__, None)

    # into a regular file (standard output redirected) it is a whole data set
    with open(os.path.join(tmp, 'o.sas7bdat'), 'wb') as out:
        p = subprocess.run([DCVCONV, '-x', '38:stdout', '18', 'in.csv'], cwd=tmp, stdout=out, stderr=subprocess.PIPE)
    check('SAS into a file: status', p.returncode, 0)
    sas = pd.read_sas(os.path.join(tmp, 'o.sas7bdat'), format='sas7bdat', encoding='latin-1')
    check('SAS read back', (list(sas['A']), [s.strip() for s in sas['B']]), ([1.0, 2.5], ['x', 'y z']))

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
