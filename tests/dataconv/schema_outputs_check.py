"""Schema and program outputs beyond the basic ones: string missing values
and option 15's print formats in an SPSS program (pspp's DISPLAY DICTIONARY
of the .sav it saves); extra programs written at close by option 13 (the
extra SPSS program of a code-46 output runs in pspp over the data written
beside the schema); code 55 (comma-delimited data beside the schema: pandas'
read_csv) and code 53 (the data inline after DATA) read back through their
own codes.  Usage: schema_outputs_check.py DCVCONV"""
import os
import shutil
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = sys.argv[1]
failures = []
tmp = tempfile.mkdtemp()


def run(*args):
    return subprocess.run([DCVCONV, *args], capture_output=True, text=True, cwd=tmp).stdout


def records(code, path):
    """Values of every record as texts (missing as None) by our reader."""
    out = []
    for line in run(str(code), path).splitlines():
        if line.startswith('rec\t'):
            out.append([None if f.split(':', 1)[0] != '0' else f.split(':', 1)[1] for f in line.split('\t')[1:]])
    return out


def pspp_dictionary(sps):
    p = subprocess.run(['pspp', sps, '-o', os.path.join(tmp, 'run.txt')], capture_output=True, text=True, cwd=tmp)
    if p.returncode != 0 or 'error' in (p.stdout + p.stderr).lower():
        failures.append('pspp %s: %s %s' % (sps, p.stdout[:400], p.stderr[:400]))
    sav = sps[:-4] + '.sav'
    with open(os.path.join(tmp, 'd.sps'), 'w') as f:
        f.write('GET FILE="%s".\nDISPLAY DICTIONARY.\n' % sav)
    subprocess.run(['pspp', os.path.join(tmp, 'd.sps'), '-O', 'format=csv', '-o', os.path.join(tmp, 'dict.csv')],
                   capture_output=True, text=True)
    subprocess.run(['pspp-convert', sav, os.path.join(tmp, 'v.csv')], check=False)
    return open(os.path.join(tmp, 'dict.csv')).read(), pd.read_csv(os.path.join(tmp, 'v.csv'), keep_default_na=False)


try:
    sch = os.path.join(tmp, 's.sch')
    with open(sch, 'w') as f:
        f.write("FILE data.txt\nVARIABLES\n  age 1-3 [99]\n  code 4-9 (A) ['NA', \"it's\"]\n  score 10-14 (F5.1)\n")
    with open(os.path.join(tmp, 'data.txt'), 'w') as f:
        f.write(' 31Ann     1.5\n 99NA      2.0\n  7it\'s  -12.5\n')
    want = [['31', 'Ann', '1.5'], ['99', 'NA', '2'], ['7', "it's", '-12.5']]
    if records(46, sch) != [want[0], [None, None, '2'], ['7', None, '-12.5']]:
        failures.append('schema input: %r' % records(46, sch))

    have_pspp = shutil.which('pspp') is not None
    if not have_pspp:
        failures.append('pspp is not installed (scripts/install-deps --tests)')
    # code 39 with option 15: the input's widths and decimals give print formats
    sps = os.path.join(tmp, 'p.sps')
    if 'wrote 3' not in run('-o', '15=1', '-x', '39:' + sps, '46', sch):
        failures.append('code 39 not written')
    if have_pspp:
        text, vals = pspp_dictionary(sps)
        for need in ['F6.1', '"""NA    ""; ""it\'s  """']:
            if need not in text:
                failures.append('DISPLAY DICTIONARY lacks %r:\n%s' % (need, text[:800]))
        if [[str(x) for x in r] for r in vals.values.tolist()] != [['31', 'Ann', '1.5'], ['99', 'NA', '2.0'],
                                                                   ['7', "it's", '-12.5']]:
            failures.append('code 39 values: %r' % vals.values.tolist())

    # option 13: extra SPSS and Stata programs beside a code-46 output
    out46 = os.path.join(tmp, 'x.sch')
    if 'wrote 3' not in run('-o', '13=6', '-x', '46:' + out46, '46', sch):
        failures.append('code 46 with option 13 not written')
    for ext in ['.sps', '.do', '.dct', '.dat']:
        if not os.path.exists(os.path.join(tmp, 'x' + ext)):
            failures.append('no extra file x%s' % ext)
    if os.path.exists(os.path.join(tmp, 'x.sas')):
        failures.append('a SAS program was written though not asked for')
    if have_pspp and os.path.exists(os.path.join(tmp, 'x.sps')):
        text, vals = pspp_dictionary(os.path.join(tmp, 'x.sps'))
        got = [[str(x) for x in r] for r in vals.values.tolist()]
        if got != [['31', 'Ann', '1.5'], ['99', 'NA', '2.0'], ['7', "it's", '-12.5']]:
            failures.append('extra SPSS program values: %r' % got)

    # code 55: comma-delimited data beside the schema
    out55 = os.path.join(tmp, 'd55.sch')
    run('-x', '55:' + out55, '46', sch)
    csv = pd.read_csv(os.path.join(tmp, 'd55.dat'), header=None, keep_default_na=False, dtype=str)
    if csv.values.tolist() != [['31', 'Ann', '1.5'], ['99', 'NA', '2'], ['7', "it's", '-12.5']]:
        failures.append('code 55 data by pandas: %r' % csv.values.tolist())
    if 'FORMAT delimited commas' not in open(out55).read():
        failures.append('code 55 schema lacks its FORMAT line')
    if records(55, out55) != want:  # delimited data keep user missing values as values
        failures.append('code 55 read back: %r' % records(55, out55))

    # code 53: the records inline after DATA
    out53 = os.path.join(tmp, 'd53.sch')
    run('-x', '53:' + out53, '46', sch)
    if os.path.exists(os.path.join(tmp, 'd53.dat')) or '\nDATA\n' not in open(out53).read():
        failures.append('code 53 did not write its data inline')
    if records(53, out53) != [want[0], [None, None, '2'], ['7', None, '-12.5']]:
        failures.append('code 53 read back: %r' % records(53, out53))
finally:
    shutil.rmtree(tmp)

for f in failures:
    print('FAIL', f)
sys.exit(1 if failures else 0)
