#!/usr/bin/python3
"""Compares what the Java graphics device's receiver drew (its figure list,
in pixels from the top left corner) with the drawing steps of a PostScript
file of the same plot (rasters from the lower left corner), written from the
PostScript device's output format and its standard prolog alone.

  check_jdev.py FIGURES PSFILE

The PostScript device must have been opened with 100 rasters per inch and a
page of as many rasters as the Java device has pixels.  Both lists are cut
into single figures (a polyline of the PostScript device's C breaks is one
line, each segment and each plotting character its own figure) and paired
in order.  The PostScript device writes each coordinate as the integer part
of (device units + 0.5), truncated towards zero; a Java coordinate agrees
when that rounding of it, moved by at most 0.01 pixel either way (the two
sides work in single precision along different paths), gives the
PostScript number.  Clip rectangles, which both work out unrounded, and
font sizes agree to 0.01 pixel.  Prints "ok N figures on P pages" or the
first differences.
"""
import math
import re
import sys

SLACK = 0.01

TOKEN = re.compile(r'\((?:[^()\\]|\\.)*\)|\S+')


def ps_string(tok):
    out, i, body = [], 0, tok[1:-1]
    while i < len(body):
        c = body[i]
        if c == '\\':
            n = body[i + 1]
            if n in '01234567':
                j = i + 1
                while j < len(body) and j < i + 4 and body[j] in '01234567':
                    j += 1
                out.append(chr(int(body[i + 1:j], 8)))
                i = j
                continue
            out.append(n)
            i += 2
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def read_ps(path):
    text = open(path, encoding='latin-1').read()
    m = re.search(r'/RastersPerInch (\d+) def', text)
    rpi = int(m.group(1))
    reg = [float(v) for v in re.search(r'/Region \[([^\]]*)\] def', text).group(1).split()]
    dev_w = (reg[2] - reg[0]) * rpi / 72
    dev_h = (reg[3] - reg[1]) * rpi / 72
    point_size = float(re.search(r'/PointSize (\S+) def', text).group(1))
    body = text.split('%%EndProlog', 1)[1]
    figs = []
    st = {}
    stack = []
    path = []

    def reset():
        st.update(plt=[0, 1, 0, 1], fig=[0, 1, 0, 1], xpd=0, srt=0, cex=1, pch=79)

    def clip():
        f, p = st['fig'], st['plt']
        fx0, fx1, fy0, fy1 = f[0] * dev_w, f[1] * dev_w, f[2] * dev_h, f[3] * dev_h
        if st['xpd'] > 0.5:
            x0, y0, x1, y1 = fx0, fy0, fx1, fy1
        else:
            x0, x1 = fx0 + (fx1 - fx0) * p[0], fx0 + (fx1 - fx0) * p[1]
            y0, y1 = fy0 + (fy1 - fy0) * p[2], fy0 + (fy1 - fy0) * p[3]
        return (min(x0, x1), dev_h - max(y0, y1), max(x0, x1), dev_h - min(y0, y1))

    def pt(x, y):
        return (float(x), dev_h - float(y))

    def fontsize():
        return point_size * st['cex'] * rpi / 72

    reset()
    for line in body.splitlines():
        toks = TOKEN.findall(line)
        if not toks:
            continue
        op, args = toks[-1], toks[:-1]
        if op.startswith('%'):
            continue
        if op == 'A':
            reset()
            figs.append(('page',))
        elif op == 'So':
            st['plt'] = [float(v) for v in args]
        elif op == 'Sg':
            st['fig'] = [float(v) for v in args]
        elif op == 'Sd':
            st['xpd'] = float(args[0])
        elif op == 'Sr':
            st['srt'] = float(args[0])
        elif op == 'Sx':
            st['cex'] = float(args[0])
        elif op == 'Sp':
            st['pch'] = int(float(args[0])) & 255
        elif op == 'B':
            path = []
        elif op in ('M', 'L'):
            path.append(pt(*args))
        elif op == 'C':
            pass
        elif op == 'E':
            figs.append(('L', path, clip()))
            path = []
        elif op == 'F':
            figs.append(('F', path, clip()))
            path = []
        elif op == 'S':
            figs.append(('L', [pt(args[0], args[1]), pt(args[2], args[3])], clip()))
        elif op == 'P':
            figs.append(('P', [pt(*args)], clip(), fontsize(), chr(st['pch'])))
        elif op == 'T':
            s, x, y, adj = ps_string(args[0]), args[1], args[2], float(args[3])
            if st['cex'] > 0:
                figs.append(('T', [pt(x, y)], clip(), fontsize(), s, st['srt'], adj))
    return figs, dev_h


def rounds_to(java, ps):
    """Whether the PostScript device's rounding of the Java coordinate gives ps."""
    return any(math.trunc(java + 0.5 + e) == ps for e in (-SLACK, 0, SLACK))


def read_java(path):
    figs = []
    cl = None
    for line in open(path, encoding='utf-8').read().splitlines():
        if line == 'page':
            figs.append(('page',))
            continue
        kind, _, rest = line.partition(' ')
        if kind == 'clip':
            v = [float(t) for t in rest.split()]
            cl = tuple(v)
        elif kind in ('L', 'F'):
            pts = [tuple(float(c) for c in p.split(',')) for p in rest.split()]
            figs.append((kind, pts, cl))
        elif kind == 'P':
            x, y, size, c = rest.split(' ', 3)
            figs.append(('P', [(float(x), float(y))], cl, float(size), c))
        elif kind == 'T':
            x, y, srt, adj, size, s = rest.split(' ', 5)
            figs.append(('T', [(float(x), float(y))], cl, float(size), s, float(srt), float(adj)))
    return figs


def main():
    jfile, psfile = sys.argv[1], sys.argv[2]
    j = read_java(jfile)
    p, dev_h = read_ps(psfile)
    # a page the PostScript device opens on the first drawing step; the
    # receiver's first page begins when it is made, its later ones at Clear
    if p and p[0] == ('page',):
        p = p[1:]
    # Java's page marks before anything was drawn (a Clear at the first plot) are not pages of the file
    while j and j[0] == ('page',):
        j = j[1:]
    bad = []
    if len(j) != len(p):
        bad.append('%d figures drawn by Java, %d in the PostScript file' % (len(j), len(p)))
    for i, (a, b) in enumerate(zip(j, p)):
        where = 'figure %d (%s)' % (i + 1, b[0])
        if a[0] != b[0]:
            bad.append('%s: Java drew %s' % (where, a[0]))
            break
        if a[0] == 'page':
            continue
        if len(a[1]) != len(b[1]):
            bad.append('%s: %d points, PostScript %d' % (where, len(a[1]), len(b[1])))
            continue
        for (xa, ya), (xb, yb) in zip(a[1], b[1]):
            if not rounds_to(xa, xb) or not rounds_to(dev_h - ya, dev_h - yb):
                bad.append('%s: Java at %.3f,%.3f, PostScript at %.3f,%.3f' % (where, xa, ya, xb, yb))
                break
        if a[2] is None or max(abs(u - v) for u, v in zip(a[2], b[2])) > SLACK:
            bad.append('%s: Java clips to %s, PostScript to %s' % (where, a[2], tuple(round(v, 3) for v in b[2])))
        if a[0] in ('P', 'T'):
            if abs(a[3] - b[3]) > SLACK:
                bad.append('%s: font size %.3f, PostScript %.3f' % (where, a[3], b[3]))
            if a[4] != b[4]:
                bad.append('%s: text %r, PostScript %r' % (where, a[4], b[4]))
        if a[0] == 'T' and (abs(a[5] - b[5]) > 1e-3 or abs(a[6] - b[6]) > 1e-3):
            bad.append('%s: srt %g adj %g, PostScript srt %g adj %g' % (where, a[5], a[6], b[5], b[6]))
    if bad:
        print('\n'.join(bad[:8]))
    else:
        print('ok %d figures on %d pages' % (len(p), 1 + sum(1 for f in p if f[0] == 'page')))


main()
