"""Stata output's limit of 2047 variables is lifted only by the Stata/SE
form that the release option (77) leaves set: bit 0x100 with release 0
(format 114), 7 (111) or 9 (113) lifts it; an older release (1 to 6)
clears the flag whatever the bit asks, and the output is refused.  The
first byte of each file written is its format; pandas reads the columns
back.  Usage: stata_se_limit_check.py DCVCONV"""
import os
import shutil
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = sys.argv[1]
REFUSED = 'Standard (Intercooled) Stata has limit of 2047 variables, you should select Stata/SE.'
failures = []
tmp = tempfile.mkdtemp()
try:
    def table(n):
        path = os.path.join(tmp, 'w%d.csv' % n)
        with open(path, 'w') as f:
            f.write(','.join('v%d' % i for i in range(n)) + '\n')
            f.write(','.join(str(i % 7) for i in range(n)) + '\n')
        return path

    wide, narrow = table(2048), table(2047)
    # (release option or None, input, format written or None when refused)
    cases = [(None, wide, None), (0x100, wide, 114), (0x107, wide, 111), (0x109, wide, 113),
             (0x10a, wide, 114), (0x106, wide, None), (0x104, wide, None), (0x101, wide, None),
             (0x107 & 0xff, wide, None), (0x106, narrow, 108)]
    for opt, csv, fmt in cases:
        out = os.path.join(tmp, 'out.dta')
        if os.path.exists(out):
            os.remove(out)
        args = [DCVCONV] + (['-o', '77=%d' % opt] if opt is not None else []) + ['-x', '14:' + out, '18', csv]
        r = subprocess.run(args, capture_output=True, text=True)
        what = 'option %s, %d variables' % (hex(opt) if opt is not None else 'unset', 2048 if csv == wide else 2047)
        if fmt is None:
            if REFUSED not in r.stdout + r.stderr or os.path.exists(out):
                failures.append('%s: not refused: %s' % (what, (r.stdout + r.stderr)[-300:]))
            continue
        if 'wrote 1' not in r.stdout:
            failures.append('%s: %s' % (what, (r.stdout + r.stderr)[-300:]))
            continue
        with open(out, 'rb') as f:
            first = f.read(1)[0]
        if first != fmt:
            failures.append('%s: format %d, wanted %d' % (what, first, fmt))
        d = pd.read_stata(out)
        n = 2048 if csv == wide else 2047
        if d.shape != (1, n) or list(d.iloc[0])[:9] != [0, 1, 2, 3, 4, 5, 6, 0, 1]:
            failures.append('%s: read back %r' % (what, d.shape))
finally:
    shutil.rmtree(tmp)

for f in failures:
    print('FAIL', f)
sys.exit(1 if failures else 0)
