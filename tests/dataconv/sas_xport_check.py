"""SAS transport files built here record by record (IBM numbers computed from
frexp) are read by dcvconv (code 12) with every value, missing letter, string
and date equal to what pandas' read_sas makes of the same file.
Usage: sas_xport_check.py DCVCONV"""
import math
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

DCVCONV = sys.argv[1]
failures = []


def ibm(x):
    """Eight bytes of the IBM hexadecimal double nearest below |x| (x finite)."""
    if x == 0:
        return bytes(8)
    m, e = math.frexp(abs(x))          # |x| = m * 2**e, 0.5 <= m < 1
    q = -((-e) // 4)                   # 16**q >= 2**e
    frac = m * 2.0 ** (e - 4 * q)      # in [1/16, 1)
    f = int(frac * 2 ** 56)
    return bytes([(q + 64) | (0x80 if x < 0 else 0)]) + f.to_bytes(7, 'big')


def header(kind, tail='0' * 30):
    return ('HEADER RECORD*******%-8sHEADER RECORD!!!!!!!%s  ' % (kind, tail)).encode()


def fill(b):
    return b + b' ' * (-len(b) % 80)


def member(name, variables, obs):
    m = header('MEMBER', '0' * 17 + '16' + '0' * 8 + '140') + header('DSCRPTR')
    m += ('%-8s%-8s%-8s%-8s%-8s%24s%s' % ('SAS', name, 'SASDATA', '6.06', 'bsd4.2', '', '01JAN60:00:00:00')).encode()
    m += ('%-80s' % '01JAN60:00:00:00').encode()
    m += header('NAMESTR', '000000%04d' % len(variables) + '0' * 20)
    ns, pos = b'', 0
    for i, (vtype, length, vname, label, fmt) in enumerate(variables):
        ns += (vtype.to_bytes(2, 'big') + bytes(2) + length.to_bytes(2, 'big') + (i + 1).to_bytes(2, 'big')
               + ('%-8s%-40s%-8s' % (vname, label, fmt)).encode() + bytes(8) + b' ' * 8 + bytes(4)
               + pos.to_bytes(4, 'big') + bytes(52))
        pos += length
    return m + fill(ns) + header('OBS') + fill(obs)


def library(members):
    f = header('LIBRARY')
    f += ('%-8s%-8s%-8s%-8s%-8s%24s%s' % ('SAS', 'SAS', 'SASLIB', '6.06', 'bsd4.2', '', '01JAN60:00:00:00')).encode()
    f += ('%-80s' % '01JAN60:00:00:00').encode()
    return f + b''.join(members)


def dcvconv(path):
    out = subprocess.run([DCVCONV, '12', path], capture_output=True, text=True)
    rows = [[(int(c.split(':', 1)[0]), c.split(':', 1)[1]) for c in line.split('\t')[1:]]
            for line in out.stdout.splitlines() if line.startswith('rec')]
    if 'error' in out.stdout:
        failures.append(out.stdout.strip())
    return rows


rng = random.Random(80)
variables = [(1, 8, 'X', 'a number', ''), (2, 12, 'NAME', 'a name', ''), (1, 8, 'BDAY', '', 'DATE'),
             (1, 8, 'STAMP', '', 'DATETIME')]
obs, letters = b'', []
for i in range(201):  # 201 observations end in blank fill, which pandas needs to count them
    x = rng.choice([0.0, 1.0, -118.625, rng.uniform(-1e6, 1e6), rng.lognormvariate(0, 40) * rng.choice([-1, 1])])
    letter = rng.choice(['.', 'A', 'Z', '_'] + [None] * 8)
    letters.append(letter)
    xb = ibm(x) if letter is None else letter.encode() + bytes(7)
    name = ''.join(rng.choice('abc xyz') for _ in range(rng.randint(0, 12))).rstrip()
    day = rng.randint(-30000, 30000)
    stamp = rng.randint(-10 ** 9, 10 ** 9) + 0.5
    obs += xb + ('%-12s' % name).encode() + ibm(day) + ibm(stamp)

with tempfile.TemporaryDirectory() as d:
    path = os.path.join(d, 'one.xpt')
    open(path, 'wb').write(library([member('ONE', variables, obs)]))
    frame = pd.read_sas(path, format='xport', encoding='ascii')
    rows = dcvconv(path)
    if len(rows) != len(frame):
        failures.append('%d records, pandas %d' % (len(rows), len(frame)))
    for i, (row, (_, want)) in enumerate(zip(rows, frame.iterrows())):
        (mx, x), (_, name), (_, day), (_, stamp) = row
        letter = letters[i]
        want_miss = 0 if letter is None else {'.': 1, 'A': 2, 'Z': 27, '_': 29}[letter]
        if mx != want_miss:
            failures.append('row %d: missing state %d, want %d' % (i, mx, want_miss))
        # pandas reads eight zero bytes as the smallest IBM number; they are zero.
        if letter is None and float(x) != want['X'] and not (float(x) == 0 and want['X'] == 16.0 ** -65):
            failures.append('row %d: X %s, pandas %r' % (i, x, want['X']))
        if letter is not None and not math.isnan(want['X']):
            failures.append('row %d: pandas reads %r where missing' % (i, want['X']))
        if name != want['NAME'].rstrip():
            failures.append('row %d: NAME %r, pandas %r' % (i, name, want['NAME']))
        if float(day) != want['BDAY'] + 21916:
            failures.append('row %d: BDAY %s, pandas %r' % (i, day, want['BDAY']))
        if abs(float(stamp) - (want['STAMP'] / 86400 + 21916)) > 1e-9:
            failures.append('row %d: STAMP %s, pandas %r' % (i, stamp, want['STAMP']))

for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
