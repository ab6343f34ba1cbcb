"""Checks traced contour files against scikit-image's find_contours.

Usage: check_contours.py DIR.  DIR holds grid.txt (nx ny, then x values,
y values, z by columns) and, per level L, level_<k>.txt with the traced
polylines ("x y" lines, "NA NA" after each polyline) and levels.txt.
Every traced vertex must lie on a grid edge where linear interpolation
equals the level, and the traced vertices and skimage's must be the same
set (within a small tolerance).
"""
import sys
import numpy as np
from skimage import measure

d = sys.argv[1]
vals = open(f"{d}/grid.txt").read().split()
nx, ny = int(vals[0]), int(vals[1])
nums = np.array([float(v) for v in vals[2:]])
x, y = nums[:nx], nums[nx:nx + ny]
z = nums[nx + ny:].reshape((ny, nx)).T  # z[i, j] belongs to x[i], y[j]
levels = [float(v) for v in open(f"{d}/levels.txt").read().split()]
bad = 0
for k, L in enumerate(levels):
    pts = []
    for line in open(f"{d}/level_{k}.txt"):
        a, b = line.split()
        if a != "NA":
            pts.append((float(a), float(b)))
    pts = np.array(pts).reshape(-1, 2)
    # each vertex on a grid edge where interpolation gives the level
    for px, py in pts:
        i = np.searchsorted(x, px) ; j = np.searchsorted(y, py)
        onx = np.isclose(x, px, atol=1e-5).any()
        ony = np.isclose(y, py, atol=1e-5).any()
        if onx:
            i = int(np.argmin(abs(x - px)))
            j = min(max(int(np.searchsorted(y, py)) - 1, 0), ny - 2)
            t = (py - y[j]) / (y[j + 1] - y[j])
            v = z[i, j] + t * (z[i, j + 1] - z[i, j])
        elif ony:
            j = int(np.argmin(abs(y - py)))
            i = min(max(int(np.searchsorted(x, px)) - 1, 0), nx - 2)
            t = (px - x[i]) / (x[i + 1] - x[i])
            v = z[i, j] + t * (z[i + 1, j] - z[i, j])
        else:
            print(f"level {L}: vertex {px},{py} not on a grid line"); bad += 1; continue
        if abs(v - L) > 1e-3 * max(1, abs(L)):
            print(f"level {L}: vertex {px},{py} interpolates to {v}"); bad += 1
    # the same vertices as skimage (index coordinates mapped to x, y)
    ref = []
    for c in measure.find_contours(z, L):
        for r, q in c:
            i0 = min(int(np.floor(r)), nx - 2); j0 = min(int(np.floor(q)), ny - 2)
            ref.append((x[i0] + (r - i0) * (x[i0 + 1] - x[i0]), y[j0] + (q - j0) * (y[j0 + 1] - y[j0])))
    ref = np.unique(np.round(np.array(ref).reshape(-1, 2), 4), axis=0)
    mine = np.unique(np.round(pts, 4), axis=0)
    def cover(a, b):
        if len(a) == 0: return True
        return all(np.min(np.abs(b - p).max(axis=1)) < 2e-4 for p in a) if len(b) else False
    if not (cover(mine, ref) and cover(ref, mine)):
        print(f"level {L}: {len(mine)} vertices, skimage {len(ref)}; sets differ"); bad += 1
sys.exit(1 if bad else 0)
