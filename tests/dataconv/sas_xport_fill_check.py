"""The blank fill that ends the last record of a SAS transport member is not
read as observations: members of character variables only (one and many
variables, lengths 1 to 200, observation lengths that divide 80 and that do
not, no observations, a member followed by another, blank values inside the
data) give exactly the observations written, as readstat also counts them
(readstat drops every trailing blank observation, even one that begins the
last record and so cannot be fill; those cases are not compared with it).
Usage: sas_xport_fill_check.py DCVCONV"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile


DCVCONV = sys.argv[1]
READSTAT = shutil.which('readstat')
failures = []


def header(kind, tail='0' * 30):
    return ('HEADER RECORD*******%-8sHEADER RECORD!!!!!!!%s  ' % (kind, tail)).encode()


def fill(b):
    return b + b' ' * (-len(b) % 80)


def member(name, lengths, rows):
    """A member of character variables of the given lengths; rows are lists of texts."""
    m = header('MEMBER', '0' * 17 + '16' + '0' * 8 + '140') + header('DSCRPTR')
    m += ('%-8s%-8s%-8s%-8s%-8s%24s%s' % ('SAS', name, 'SASDATA', '6.06', 'bsd4.2', '', '01JAN60:00:00:00')).encode()
    m += ('%-80s' % '01JAN60:00:00:00').encode()
    m += header('NAMESTR', '000000%04d' % len(lengths) + '0' * 20)
    ns, pos = b'', 0
    for i, length in enumerate(lengths):
        ns += (b'\x00\x02' + bytes(2) + length.to_bytes(2, 'big') + (i + 1).to_bytes(2, 'big')
               + ('%-8s%-40s%-8s' % ('V%d' % (i + 1), '', '')).encode() + bytes(8) + b' ' * 8 + bytes(4)
               + pos.to_bytes(4, 'big') + bytes(52))
        pos += length
    obs = b''.join(('%-*s' % (length, text)).encode() for row in rows for length, text in zip(lengths, row))
    return m + fill(ns) + header('OBS') + fill(obs)


def library(members):
    f = header('LIBRARY')
    f += ('%-8s%-8s%-8s%-8s%-8s%24s%s' % ('SAS', 'SAS', 'SASLIB', '6.06', 'bsd4.2', '', '01JAN60:00:00:00')).encode()
    f += ('%-80s' % '01JAN60:00:00:00').encode()
    return f + b''.join(members)


def dcvconv(path):
    args = [DCVCONV, '12', path]
    out = subprocess.run(args, capture_output=True, text=True, timeout=30)
    if 'error' in out.stdout or out.returncode != 0:
        failures.append('%s: %s' % (os.path.basename(path), out.stdout.strip()[-300:]))
    return [[c.split(':', 1)[1] for c in line.split('\t')[1:]]
            for line in out.stdout.splitlines() if line.startswith('rec')]


def readstat(path):
    out = subprocess.run([READSTAT, path, '-'], capture_output=True, text=True, timeout=30)
    return [[c.rstrip() for c in row] for row in list(csv.reader(io.StringIO(out.stdout)))[1:]]


def text(i, j, length):
    return ('%d%s' % (i, 'abcdefghij'[j % 10] * length))[:length]


cases = []  # (name, lengths, rows)
for length in (1, 2, 3, 5, 7, 8, 10, 13, 16, 20, 39, 40, 41, 79, 80, 81, 100, 160, 199, 200):
    for n in (1, 2, 3, 7, 10, 11, 17):
        cases.append(('L%dN%d' % (length, n), [length], [[text(i, 0, length)] for i in range(n)]))
for lengths in ([1, 1], [3, 5], [2, 3, 5], [8, 8, 8], [40, 40], [7, 200], [30, 1, 12]):
    for n in (1, 2, 4, 9):
        cases.append(('M%sN%d' % ('_'.join(map(str, lengths)), n), lengths,
                      [[text(i, j, l) for j, l in enumerate(lengths)] for i in range(n)]))
cases.append(('none', [8], []))
# Blank values inside the data and a blank last observation that begins the
# last record are observations.
cases.append(('blank_inside', [8], [['a'], [''], [''], ['b'], ['']] + [['c']] * 4 + [[''], ['']]))
cases.append(('blank_row_starts_record', [16], [['x%d' % i] for i in range(5)] + [['']]))

with tempfile.TemporaryDirectory() as d:
    for name, lengths, rows in cases:
        path = os.path.join(d, name + '.xpt')
        open(path, 'wb').write(library([member('ONE', lengths, rows)]))
        got = dcvconv(path)
        if got != rows:
            failures.append('%s: %d records %r..., want %d' % (name, len(got), got[-2:], len(rows)))
        # readstat takes every trailing blank observation for fill.
        if not rows or rows[-1] == [''] * len(lengths):
            continue
        if READSTAT and readstat(path) != rows:
            failures.append('%s: readstat reads %d rows, want %d' % (name, len(readstat(path)), len(rows)))

    # A member followed by another: the first ends before the second's header
    # (readstat reads on into the second member, so it is not compared).
    first = [[text(i, 0, 5)] for i in range(3)]
    second = [[text(i, 0, 3), text(i, 1, 4)] for i in range(6)]
    path = os.path.join(d, 'two.xpt')
    open(path, 'wb').write(library([member('FIRST', [5], first), member('SECOND', [3, 4], second)]))
    if dcvconv(path) != first:
        failures.append('two members: first member reads %r' % dcvconv(path))

# The writer: observations at the end of the file that are all blanks
# cannot be told from the fill of the last record by readers that take
# trailing blanks for it (readstat drops them), so writing them is said with
# their count; blank values elsewhere, and missing numbers (".", not
# blanks), are not.
import pandas as pd
with tempfile.TemporaryDirectory() as d:
    for name, frame, said in (
            ('last blank', {'s': ['ab', 'cd', '']}, 1),
            ('two last blank, one inside', {'s': ['', 'ab', '', '   '], 't': ['x', 'y', '', '']}, 2),
            ('blank inside', {'s': ['ab', '', 'cd']}, 0),
            ('missing number last', {'s': ['ab', ''], 'x': [1.0, float('nan')]}, 0)):
        dta, xpt = os.path.join(d, 'in.dta'), os.path.join(d, 'out.xpt')
        pd.DataFrame(frame).to_stata(dta, write_index=False, version=114)
        out = subprocess.run([DCVCONV, '-x', '12:' + xpt, '14', dta], capture_output=True, text=True, timeout=30)
        want = ('The last %d observation(s) written to %s are all blank' % (said, xpt)) if said else None
        if 'wrote %d' % len(frame['s']) not in out.stdout or (want and want not in out.stderr) or \
                (not want and 'blank' in out.stderr):
            failures.append('writer, %s: %r %r' % (name, out.stdout[-80:], out.stderr))

for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
