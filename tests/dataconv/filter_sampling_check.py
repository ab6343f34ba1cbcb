"""dcvconv's filters and samples as a user types them: rows kept by
arithmetic filters over missing values agree with pandas on the same CSV;
a sample drawn with a seed repeats and follows the generator's recurrence
(worked out here from its multiplier and modulus); a sample without a seed
comes at once; a seed the generator would replace by the clock is refused;
the storage-type pass (-O) keeps the sample the conversion writes.
Usage: filter_sampling_check.py DCVCONV"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

DCVCONV = os.path.abspath(sys.argv[1])
failures = []


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(args, cwd):
    p = subprocess.run([DCVCONV] + args, cwd=cwd, capture_output=True, timeout=30)
    return p.returncode, p.stdout.decode('utf-8', 'replace'), p.stderr.decode('utf-8', 'replace')


def kept(args, cwd):
    rc, out, err = run(args, cwd)
    if rc != 0:
        return 'failed %d: %s%s' % (rc, out.splitlines()[-1:], err)
    return [int(float(l.split('\t')[1].split(':', 1)[1])) for l in out.splitlines() if l.startswith('rec')]


MODULUS = 2147483647


def uniforms(seed):
    r = seed
    for _ in range(16):
        r = r * 41358 % MODULUS
    while True:
        r = r * 41358 % MODULUS
        yield r / MODULUS


with tempfile.TemporaryDirectory() as tmp:
    rows = pd.DataFrame({'ID': range(1, 9), 'X': [1, None, -3, 7.9, 1e300, 64, -0.5, 12]})
    rows.to_csv(os.path.join(tmp, 'x.csv'), index=False)
    x = rows['X']
    # --- filters against pandas: a missing X is never kept by arithmetic
    for where, mask in (('X * 2 > 100', x * 2 > 100),
                        ('X / 2 > 3', x / 2 > 3),
                        ('X % 3 = 1', np.fmod(np.trunc(x), 3) == 1),
                        ('X % -1 = 0', np.fmod(np.trunc(x), -1) == 0),
                        ('power(X, 0.5) > 2', np.sqrt(x.where(x >= 0)) > 2),
                        ('-X > 0', -x > 0),
                        ('abs(X) >= 3', x.abs() >= 3)):
        check(where, kept(['-w', where, '18', 'x.csv'], tmp), list(rows['ID'][mask]))

    ids = pd.DataFrame({'ID': range(1, 41), 'V': [i + 0.5 for i in range(1, 41)]})
    ids.to_csv(os.path.join(tmp, 'ids.csv'), index=False)
    # --- a seeded sample repeats and follows the recurrence
    for seed in (1, 777, 2147483646):
        u = uniforms(seed)
        want = [i for i in range(1, 41) if next(u) <= 0.25]
        first = kept(['-s', str(seed), '-w', 'samp_rand(0.25)', '18', 'ids.csv'], tmp)
        check('samp_rand seed %d' % seed, first, want)
        check('samp_rand seed %d again' % seed, kept(['-s', str(seed), '-w', 'samp_rand(0.25)', '18', 'ids.csv'], tmp),
              first)
        u = uniforms(seed)
        k = 6
        pos, want = math.trunc(k - math.trunc(k * next(u)) + 1), []
        for i in range(1, 41):
            if pos > k:
                want.append(i)
                pos = 1
            pos += 1
        check('samp_syst seed %d' % seed, kept(['-s', str(seed), '-w', 'samp_syst(6)', '18', 'ids.csv'], tmp), want)
    # --- without a seed the clock seeds it at once (it took minutes)
    got = kept(['-w', 'samp_rand(1)', '18', 'ids.csv'], tmp)
    check('clock seed', got, list(range(1, 41)))
    # --- seeds the generator would replace by the clock
    for seed in ('0', '-1', '2147483647', 'x'):
        rc, _, err = run(['-s', seed, '-w', 'samp_rand(0.5)', '18', 'ids.csv'], tmp)
        check('seed %s' % seed, (rc, err.splitlines()[:1]), (2, ['dcvconv: bad argument of -s: %s' % seed]))
    # --- the storage-type pass reads the sample once; the output holds it
    u = uniforms(31)
    hits, cases, want = 5, 40, []
    for i in range(1, 41):
        if hits / cases >= next(u):
            want.append(i)
            hits -= 1
        cases -= 1
    for label, extra in (('no pass', []), ('with -O 1', ['-O', '1'])):
        out = os.path.join(tmp, 'out%d.dta' % len(extra))
        rc, text, _ = run(['-s', '31'] + extra + ['-w', 'samp_fixed(5, 40)', '-x', '14:' + out, '18', 'ids.csv'], tmp)
        check(label + ': status', (rc, text.splitlines()[-1:]), (0, ['wrote 5']))
        df = pd.read_stata(out)
        check(label + ': rows', list(df['id']), want)
        check(label + ': values', list(df['v']), [i + 0.5 for i in want])

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok')
