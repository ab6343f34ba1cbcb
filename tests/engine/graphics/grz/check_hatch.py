"""Checks hatch lines against shapely (black box).

Usage: check_hatch.py FILE.  FILE holds blocks "polygon n spacing angle",
n vertex lines, "pieces k", k lines "x0 y0 x1 y1" (inches).  Every piece
must lie in its polygon; the pieces on each hatch line must add up to that
line's intersection with the polygon; the lines drawn must be the family of
lines `spacing` apart at `angle` that meet the polygon.
"""
import sys
import numpy as np
from shapely.geometry import Polygon, LineString

bad = 0
tok = open(sys.argv[1]).read().split("\n")
i = 0
while i < len(tok) and tok[i].strip():
    _, n, d, ang = tok[i].split(); n = int(n); d = float(d); ang = float(ang); i += 1
    P = Polygon([tuple(map(float, tok[i + k].split())) for k in range(n)]); i += n
    _, k = tok[i].split(); k = int(k); i += 1
    segs = [tuple(map(float, tok[i + j].split())) for j in range(k)]; i += k
    a = np.radians(ang); u = np.array([np.cos(a), np.sin(a)]); nrm = np.array([-np.sin(a), np.cos(a)])
    groups = {}
    for x0, y0, x1, y1 in segs:
        s = LineString([(x0, y0), (x1, y1)])
        if s.difference(P.buffer(2e-4)).length > 1e-6:
            print(f"angle {ang}: piece {x0},{y0} {x1},{y1} leaves the polygon"); bad += 1
        off = float(np.dot([x0, y0], nrm))
        key = round(off / d * 1000)
        groups.setdefault(key, []).append((off, s.length))
    offs = sorted(np.mean([o for o, _ in g]) for g in groups.values())
    proj = [float(np.dot(p, nrm)) for p in P.exterior.coords]
    lo, hi = min(proj), max(proj)
    for g in groups.values():
        off = g[0][0]
        c = off * nrm
        far = 1e3
        line = LineString([tuple(c - far * u), tuple(c + far * u)])
        want = line.intersection(P).length
        got = sum(l for _, l in g)
        if abs(want - got) > 1e-3 * max(1.0, want):
            print(f"angle {ang}: line at {off:.4f}: pieces {got:.5f}, polygon {want:.5f}"); bad += 1
    steps = np.diff(offs)
    if len(steps) and (abs(steps - d).max() > 1e-3):
        print(f"angle {ang}: lines not {d} apart: {steps.min()} .. {steps.max()}"); bad += 1
    expect = (hi - lo) / d
    if abs(len(offs) - expect) > 1.01:
        print(f"angle {ang}: {len(offs)} lines for an extent of {expect:.2f} spacings"); bad += 1
sys.exit(1 if bad else 0)
