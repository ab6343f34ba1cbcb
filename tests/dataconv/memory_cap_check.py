"""A delimited text file of two million records (55 MB) converted by
dcvconv under a 32 MB address-space limit (the Matlab file's two columns
alone take 32 MB): to a Stata file, written a record at a time, it
converts whole; to a Matlab file, which holds every column before writing,
the conversion fails with the library's out-of-memory error, exit status
1, and leaves no output file behind.  The Stata
file is read back with pandas.  Usage: memory_cap_check.py DCVCONV"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

import pandas

DCVCONV = sys.argv[1]
LIMIT = 32 << 20
failures = []
tmp = tempfile.mkdtemp()
ROWS = 2000000

# A program of the address-checked build reserves terabytes of address
# space for the sanitizer: the cap becomes the sanitizer's largest single
# allocation, and the whole conversion's storage is no longer bounded.
with open(DCVCONV, 'rb') as f:
    SANITIZED = b'libasan.so' in f.read()
ENV = dict(os.environ)
if SANITIZED:
    ENV['ASAN_OPTIONS'] = 'detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=16'


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


try:
    src = os.path.join(tmp, 'big.csv')
    with open(src, 'w') as f:
        f.write(''.join('%d,%d.5,q%d\n' % (i % 30000, i, i % 10) for i in range(ROWS)))

    def convert(spec):
        return subprocess.run([DCVCONV, '-x', spec, '18', src], capture_output=True, text=True,
                              preexec_fn=None if SANITIZED else limited, env=ENV, timeout=120)

    dta = os.path.join(tmp, 'out.dta')
    r = convert('14:' + dta)
    if r.returncode != 0 or ('wrote %d\n' % ROWS) not in r.stdout:
        failures.append('Stata: exit %d\n%s' % (r.returncode, (r.stdout + r.stderr)[-600:]))
    else:
        d = pandas.read_stata(dta)
        if len(d) != ROWS or d.iloc[-1, 0] != (ROWS - 1) % 30000 or d.iloc[-1, 1] != ROWS - 0.5:
            failures.append('Stata: read back %d rows, last %r' % (len(d), list(d.iloc[-1])))
    if not SANITIZED:
        mat = os.path.join(tmp, 'out.mat')
        r = convert('29:' + mat)
        out = r.stdout + r.stderr
        if r.returncode != 1 or 'error transfer -2 Out of memory' not in out or r.returncode < 0:
            failures.append('Matlab: exit %d\n%s' % (r.returncode, out[-600:]))
        if os.path.exists(mat):
            failures.append('Matlab: a failed conversion left %s (%d bytes)' % (mat, os.path.getsize(mat)))
finally:
    shutil.rmtree(tmp)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
