"""Compressed SAS 7 data sets, made here from a plain one that dcvconv writes
(every row recoded with run-length or RDC commands of every kind), are read
by dcvconv (code 38) with every value as pandas' read_sas reads them.
Usage: sas7_compressed_check.py DCVCONV"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = sys.argv[1]
failures = []


def rle(row):
    """Run-length commands: long and short fills of any byte, of blanks,
    zeros and 0x40, long and short copies."""
    out, i, n = bytearray(), 0, len(row)
    lit = bytearray()

    def flush():
        nonlocal lit
        k = 0
        while k < len(lit):
            m = min(len(lit) - k, 64 + 16383)
            if m > 64:
                v = m - 64
                out.extend([v >> 8, v & 0xFF])
            else:
                out.append(0x80 + m - 1)
            out.extend(lit[k:k + m])
            k += m
        lit = bytearray()

    while i < n:
        b, run = row[i], 1
        while i + run < n and row[i + run] == b and run < 4000:
            run += 1
        special = {0x20: 0x60, 0x00: 0x70, 0x40: 0x50}
        if b in special and run >= 2:
            flush()
            if run <= 17:
                out.append({0x20: 0xE0, 0x00: 0xF0, 0x40: 0xD0}[b] | (run - 2))
            else:
                v = run - 17
                out.extend([special[b] | (v >> 8), v & 0xFF])
        elif run >= 3:
            flush()
            if run <= 18:
                out.extend([0xC0 | (run - 3), b])
            else:
                v = run - 18
                out.extend([0x40 | (v >> 8), v & 0xFF, b])
        else:
            lit.extend(row[i:i + run])
        i += run
    flush()
    return bytes(out)


def rdc(row):
    """RDC: literals, short and long fills, short and long copies from
    earlier bytes of the row (never overlapping the bytes being written)."""
    out, i, n = bytearray(), 0, len(row)
    items = []
    while i < n:
        run = 1
        while i + run < n and row[i + run] == row[i] and run < 4114:
            run += 1
        if run >= 19:
            v = run - 19
            items.append(bytes([0x10 | (v & 0x0F), v >> 4, row[i]]))
            i += run
            continue
        if run >= 3:
            items.append(bytes([run - 3, row[i]]))
            i += run
            continue
        best, where = 0, 0
        for off in range(3, min(i, 4098) + 1):
            k = 0
            while k < 271 and i + k < n and k < off and row[i - off + k] == row[i + k]:
                k += 1
            if k > best:
                best, where = k, off
        if best >= 16:
            o = where - 3
            items.append(bytes([0x20 | (o & 0x0F), o >> 4, best - 16]))
            i += best
        elif best >= 3:
            o = where - 3
            items.append(bytes([(best << 4) | (o & 0x0F), o >> 4]))
            i += best
        else:
            items.append(row[i:i + 1])
            i += 1
    for g in range(0, len(items), 16):
        group = items[g:g + 16]
        word = 0
        for k, it in enumerate(group):
            if len(it) > 1:
                word |= 0x8000 >> k
        out.extend(word.to_bytes(2, 'big'))
        for it in group:
            out.extend(it)
    return bytes(out)


def compressed_copy(plain, kind):
    f = bytearray(open(plain, 'rb').read())
    hlen, psize = struct.unpack_from('<II', f, 196)
    p1 = bytearray(f[hlen:hlen + psize])
    rs = psize - 480
    reclen, nrec = struct.unpack_from('<II', p1, rs + 20)
    rows = []
    for p in range((len(f) - hlen) // psize):
        pg = f[hlen + p * psize:hlen + (p + 1) * psize]
        ptype, blocks, subs = struct.unpack_from('<HHH', pg, 16)
        if ptype in (256, 512):
            at = (24 + 12 * subs + 7) // 8 * 8
            for r in range(blocks - subs):
                if len(rows) < nrec:
                    rows.append(bytes(pg[at + r * reclen:at + (r + 1) * reclen]))
    assert len(rows) == nrec
    subs = struct.unpack_from('<H', p1, 20)[0]
    struct.pack_into('<HH', p1, 16, 0, subs)
    struct.pack_into('<I', p1, rs + 32, 4)
    struct.pack_into('<IH', p1, rs + 280, 2, 1)
    for s in range(subs):
        off = struct.unpack_from('<I', p1, 24 + 12 * s)[0]
        if p1[24 + 12 * s + 9] == 1 and struct.unpack_from('<I', p1, off)[0] == 0xFFFFFFFD:
            p1[off + 16:off + 24] = b'SASYZCRL' if kind == 1 else b'SASYZCR2'
            break
    pages, pg, top, ptrs = [bytes(p1)], bytearray(psize), psize, 0

    def close():
        nonlocal pg, top, ptrs
        struct.pack_into('<HHH', pg, 16, 0, ptrs, ptrs)
        pages.append(bytes(pg))
        pg, top, ptrs = bytearray(psize), psize, 0

    for r in rows:
        c = rle(r) if kind == 1 else rdc(r)
        if top - len(c) < 24 + 12 * (ptrs + 2):
            close()
        top -= len(c)
        pg[top:top + len(c)] = c
        struct.pack_into('<IIBB', pg, 24 + 12 * ptrs, top, len(c), 4, 1)
        ptrs += 1
    if ptrs:
        close()
    head = bytearray(f[:hlen])
    struct.pack_into('<I', head, 204, len(pages))
    return bytes(head) + b''.join(pages)


rng = random.Random(80)
with tempfile.TemporaryDirectory() as d:
    csv = os.path.join(d, 'in.csv')
    with open(csv, 'w') as out:
        out.write('x,y,name,tag\n')
        words = ['', 'a', 'aaaaaaaaaaaaaaaaaaaaaaaaa', '@@@@', 'abcabcabcabcabcabcabcabcabc', 'zz  zz']
        for i in range(400):
            x = '' if rng.random() < 0.1 else repr(rng.choice([0.0, 1.0, -2.5, rng.uniform(-1e6, 1e6)]))
            y = repr(float(rng.randrange(0, 4)))
            out.write('%s,%s,%s,%s\n' % (x, y, rng.choice(words) + 'x' * rng.randrange(0, 3),
                                         rng.choice(words) * 2))
    plain = os.path.join(d, 'plain.sas7bdat')
    r = subprocess.run([DCVCONV, '-x', '38:' + plain, '18', csv], capture_output=True, text=True)
    if 'wrote 400' not in r.stdout:
        print('writing the plain data set:', r.stdout, r.stderr)
        sys.exit(1)
    for kind, name in ((1, 'rle'), (2, 'rdc')):
        path = os.path.join(d, name + '.sas7bdat')
        open(path, 'wb').write(compressed_copy(plain, kind))
        want = pd.read_sas(path, format='sas7bdat', encoding='latin-1')
        out = subprocess.run([DCVCONV, '38', path], capture_output=True, text=True).stdout.splitlines()
        rows = [[(int(c.split(':', 1)[0]), c.split(':', 1)[1]) for c in l.split('\t')[1:]]
                for l in out if l.startswith('rec')]
        if len(rows) != len(want) or len(rows) != 400:
            failures.append('%s: %d records, pandas %d' % (name, len(rows), len(want)))
        for i, (row, (_, w)) in enumerate(zip(rows, want.iterrows())):
            for (miss, text), col in zip(row, want.columns):
                v = w[col]
                if isinstance(v, str) or (col in ('NAME', 'TAG')):
                    got = '' if miss else text
                    if got != (v if isinstance(v, str) else ''):
                        failures.append('%s row %d %s: %r, pandas %r' % (name, i, col, got, v))
                elif isinstance(v, float) and math.isnan(v):
                    if miss != 1:
                        failures.append('%s row %d %s: missing %d, pandas NaN' % (name, i, col, miss))
                elif miss or float(text) != v:
                    failures.append('%s row %d %s: %d:%s, pandas %r' % (name, i, col, miss, text, v))

for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
