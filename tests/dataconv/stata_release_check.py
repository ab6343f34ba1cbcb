"""DCV_SetStataVer4 chooses the format of Stata output: 2 gives format 111
(Stata/SE), another positive value 108, 0 gives 110 and a negative value
105.  The first byte of each file is its format; pandas' read_stata (or
readstat, for format 110) reads every value back.  Usage: stata_release_check.py DCVCONV"""
import os
import shutil
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = sys.argv[1]
failures = []
tmp = tempfile.mkdtemp()
try:
    csv = os.path.join(tmp, 'in.csv')
    with open(csv, 'w') as f:
        f.write('x,name\n1.5,ann\n-2,bo\n')
    for release, fmt in [(2, 111), (1, 108), (0, 110), (-1, 105)]:
        out = os.path.join(tmp, 'r%d.dta' % fmt)
        r = subprocess.run([DCVCONV, '-V', str(release), '-x', '14:' + out, '18', csv], capture_output=True, text=True)
        if 'wrote 2' not in r.stdout:
            failures.append('release %d: %s' % (release, r.stdout[-300:]))
            continue
        with open(out, 'rb') as f:
            first = f.read(1)[0]
        if first != fmt:
            failures.append('release %d: format %d, wanted %d' % (release, first, fmt))
        if fmt == 110:  # pandas does not read format 110; readstat does
            if shutil.which('readstat'):
                r = subprocess.run(['readstat', out, os.path.join(tmp, 'r110.csv')], capture_output=True, text=True)
                d = pd.read_csv(os.path.join(tmp, 'r110.csv'))
            else:
                failures.append('readstat is not installed (scripts/install-deps --tests)')
                continue
        else:
            d = pd.read_stata(out)
        if list(d['x']) != [1.5, -2.0] or list(d['name']) != ['ann', 'bo']:
            failures.append('release %d: the values read back are %r' % (release, d.values.tolist()))
finally:
    shutil.rmtree(tmp)

for f in failures:
    print('FAIL', f)
sys.exit(1 if failures else 0)
