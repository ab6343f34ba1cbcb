#!/usr/bin/python3
"""Writes engine/graphics/grz/usamap_data.cpp: coarse outlines of the
conterminous United States for usabdy_, simplified from the state boundaries
of the Digital Chart of the World as Debian's gmt-dcw package ships them
(/usr/share/gmt-dcw/dcw-gmt.nc; needs python3-netcdf4 and python3-shapely).

Layout: 75 outlines, 1562 points, at most 44 points an outline.  Outlines
1-24 walk the national outline (outline 1 from (-82.968, 42.315), outlines 1
and 2 with 44 points each; consecutive pieces share their end points);
outlines 25-74 are the outlines of the states (and the District), closed;
outline 75 is the square (-127, 31) .. (-125.5, 32.5).  Run once; the output
is committed.
"""
import sys
import numpy as np
import netCDF4
from shapely.geometry import Polygon, MultiPolygon, LineString
from shapely.ops import unary_union

NC = "/usr/share/gmt-dcw/dcw-gmt.nc"
d = netCDF4.Dataset(NC)
d.set_auto_mask(False)
d.set_auto_scale(False)
skip = {"AK", "HI"}
codes = sorted({k[2:4] for k in d.variables if len(k) == 8 and k.startswith("US") and k.endswith("_lon") and k[2:4].isalpha() and k[2:4].isupper()} - skip)

def rings(code):
    lon = d.variables[f"US{code}_lon"]; lat = d.variables[f"US{code}_lat"]
    a = lon[:].astype(np.int64); b = lat[:].astype(np.int64)
    x = np.where(a == 65535, np.nan, lon.getncattr("min") + a / lon.getncattr("scale"))
    y = np.where(b == 65535, np.nan, lat.getncattr("min") + b / lat.getncattr("scale"))
    x = np.where(x > 180, x - 360, x)
    out, cur = [], []
    for u, v in zip(x, y):
        if np.isnan(u) or np.isnan(v):
            if len(cur) >= 4: out.append(cur)
            cur = []
        else:
            cur.append((u, v))
    if len(cur) >= 4: out.append(cur)
    return [Polygon(r).buffer(0) for r in out]

states = {}
for c in codes:
    polys = [p for p in rings(c) if p.area > 0]
    states[c] = unary_union(polys)
nation = unary_union(list(states.values()))
main = max(nation.geoms, key=lambda g: g.area) if isinstance(nation, MultiPolygon) else nation

def sample(coords, k, closed):
    """k points along a line by arc length, keeping both ends."""
    line = LineString(coords)
    pts = [line.interpolate(t, normalized=True) for t in np.linspace(0, 1, k)]
    out = [(p.x, p.y) for p in pts]
    if closed: out[-1] = out[0]
    return out

outlines = []
# the national outline, from the point nearest the given start, in 24 pieces
ring = np.array(main.simplify(0.01).exterior.coords)[:-1]
start = np.array([-82.968, 42.315])
i0 = int(np.argmin(((ring - start) ** 2).sum(axis=1)))
ring = np.vstack([ring[i0:], ring[:i0], ring[i0:i0 + 1]])
ring[0] = ring[-1] = start
seg = np.sqrt((np.diff(ring, axis=0) ** 2).sum(axis=1)); cum = np.concatenate([[0], np.cumsum(seg)])
cuts = np.linspace(0, cum[-1], 25)
coast_sizes = [44, 44] + [20] * 22
for k in range(24):
    a, b = cuts[k], cuts[k + 1]
    inner = ring[(cum > a) & (cum < b)]
    line = LineString(ring)
    pa = line.interpolate(a); pb = line.interpolate(b)
    coords = [(pa.x, pa.y)] + [tuple(p) for p in inner] + [(pb.x, pb.y)]
    if k == 0: coords[0] = tuple(start)
    outlines.append(sample(coords, coast_sizes[k], False))
    if k == 0: outlines[0][0] = tuple(start)
# the states: the largest piece of each, and Michigan's second peninsula, 50 in all
pieces = []
for c, g in states.items():
    gs = sorted(g.geoms, key=lambda q: -q.area) if isinstance(g, MultiPolygon) else [g]
    pieces.append((c, gs[0]))
    if c == "MI": pieces.append((c + "2", gs[1]))
assert len(pieces) == 50, len(pieces)
budget = 1557 - sum(coast_sizes)
per = np.array([p.simplify(0.01).exterior.length for _, p in pieces])
size = np.clip(np.floor(per / per.sum() * budget), 8, 44).astype(int)
while size.sum() < budget:
    i = int(np.argmax(np.where(size < 44, per / size, -1))); size[i] += 1
while size.sum() > budget:
    i = int(np.argmin(np.where(size > 8, per / size, np.inf))); size[i] -= 1
for (c, p), k in zip(pieces, size):
    outlines.append(sample(list(p.simplify(0.01).exterior.coords), int(k), True))
outlines.append([(-127, 31), (-125.5, 31), (-125.5, 32.5), (-127, 32.5), (-127, 31)])

xs = [round(x, 3) for o in outlines for x, _ in o]
ys = [round(y, 3) for o in outlines for _, y in o]
starts = [1]
for o in outlines: starts.append(starts[-1] + len(o))
assert len(outlines) == 75 and len(xs) == 1562 and max(map(len, outlines)) <= 44
assert starts[1] == 45 and starts[2] == 89 and starts[74] == 1558 and starts[75] == 1563

def rows(v):
    return ",\n".join("    " + ", ".join(f"{u:.3f}f" for u in v[i:i + 8]) for i in range(0, len(v), 8))
out = sys.argv[1] if len(sys.argv) > 1 else "engine/graphics/grz/usamap_data.cpp"
with open(out, "w") as f:
    f.write("/*\n * usamap_data.cpp — outlines of the conterminous United States for usabdy_\n"
            " * (longitude, latitude in degrees; 75 outlines, 1562 points), simplified from\n"
            " * the public-domain Digital Chart of the World state boundaries by\n"
            " * scripts/make_usamap.py.  Generated: do not edit.\n */\n")
    f.write('#include "graphics/grz/usamap.h"\n\n')
    f.write("const long usa_start[76] = {\n" + ",\n".join("    " + ", ".join(str(s) for s in starts[i:i + 12]) for i in range(0, 76, 12)) + "};\n\n")
    f.write("const float usa_x[1562] = {\n" + rows(xs) + "};\n\n")
    f.write("const float usa_y[1562] = {\n" + rows(ys) + "};\n")
print("wrote", out)
