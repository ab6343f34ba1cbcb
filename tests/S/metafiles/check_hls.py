#!/usr/bin/python3
"""Compares the engine's HLS <-> RGB conversions over a grid with colorsys.

The file holds groups of nine numbers: hue lightness saturation red green blue h2 l2 s2, where
(red, green, blue) came from hlsrgb(hue, lightness, saturation) and (h2, l2,
s2) from rgbhls(red, green, blue).  The engine's hue puts blue at 0 and red at
120, colorsys red at 0: hue = colorsys hue + 120 degrees (mod 360).
Prints the largest differences."""
import colorsys
import sys

worst_rgb = worst_hls = 0.0
v = [float(t) for t in open(sys.argv[1]).read().split()]
assert len(v) % 9 == 0 and v
for i in range(0, len(v), 9):
    h, l, s, r, g, b, h2, l2, s2 = v[i:i + 9]
    er, eg, eb = colorsys.hls_to_rgb(((h - 120) % 360) / 360, l / 100, s / 100)
    worst_rgb = max(worst_rgb, abs(er - r), abs(eg - g), abs(eb - b))
    ch, cl, cs = colorsys.rgb_to_hls(r, g, b)
    eh = (ch * 360 + 120) % 360
    dh = abs(eh - h2) % 360
    dh = min(dh, 360 - dh) if cs > 1e-6 else 0.0
    worst_hls = max(worst_hls, dh / 360, abs(cl * 100 - l2) / 100, abs(cs * 100 - s2) / 100 if cs > 1e-6 else 0)
print(len(v) // 9, 'points; rgb within 1e-6:', worst_rgb < 1e-6, ' hls within 1e-5:', worst_hls < 1e-5)
