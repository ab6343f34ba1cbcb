#!/usr/bin/python3
"""What a reader shows of a page, for the colour transcripts.

  colours.py bands IMAGE      the image's rows that cross 8 or more coloured
                              shapes, grouped into bands of like rows: each
                              band's colours from left to right
  colours.py lj FILE          the same for a LaserJet file, its raster rebuilt
                              (from the PCL sequences alone) and read as
                              halftone levels of 16 per 4 x 4 pixels
  colours.py svg FILE         the colours of an SVG picture's filled shapes,
                              lines and texts, in document order
  colours.py at IMAGE X Y...  the colour near each point, given as fractions of
                              the image from its lower left corner
  colours.py darkest IMAGE X0 Y0 X1 Y1
                              the darkest colour within the rectangle (fractions
                              as for at); black for any colour whose components
                              are all 64 or less
  colours.py ljat FILE X Y... the halftone level near each point of a portrait
                              letter LaserJet page, given as fractions of its
                              printable area (2400 by 3180 dots from 0, 60, the
                              program's margins): white, or L1 to L16
  colours.py ljpages FILE      the number of pages of a LaserJet file: each page
                              sends its raster after one ESC * t # R
  colours.py strokes KIND FILE X0 Y0 X1 Y1
                              the number of drawn segments whose middle lies
                              inside the rectangle, in the file's own units: KIND pic
                              (move to / line to, inches) or hpgl (PU, PD and
                              PA, plotter units)

Colours are named when they lie near a primary (black, white, red, green,
blue, yellow, magenta, cyan), else given as #RRGGBB.
"""
import re
import sys

import numpy as np
from PIL import Image

NAMES = {"black": (0, 0, 0), "white": (255, 255, 255), "red": (255, 0, 0), "green": (0, 255, 0),
         "blue": (0, 0, 255), "yellow": (255, 255, 0), "magenta": (255, 0, 255), "cyan": (0, 255, 255)}


def name(rgb):
    r, g, b = (int(v) for v in rgb[:3])
    for n, (R, G, B) in NAMES.items():
        if abs(r - R) + abs(g - G) + abs(b - B) <= 60:
            return n
    return "#%02X%02X%02X" % (r, g, b)


def runs(row, names, min_run):
    """The names of the runs of one colour (not white) along a row, equal
    neighbours merged."""
    out, start = [], 0
    for i in range(1, len(row) + 1):
        if i == len(row) or row[i] != row[start]:
            n = names[row[start]]
            if n != "white" and i - start >= min_run and (not out or out[-1] != n):
                out.append(n)
            start = i
    return out


def bands(codes, names, min_run=2, wanted=8):
    """Bands of consecutive rows crossing the same `wanted` or more colours."""
    found, last, height = [], None, 0
    for row in codes:
        seq = tuple(runs(row, names, min_run))
        if len(seq) < wanted:
            seq = None
        if seq == last:
            height += 1
            continue
        if last is not None and height >= 2 and (not found or found[-1] != last):
            found.append(last)
        last, height = seq, 1
    if last is not None and height >= 2 and (not found or found[-1] != last):
        found.append(last)
    return found


def image_codes(path):
    img = np.asarray(Image.open(path).convert("RGB"))
    flat = img.reshape(-1, 3)
    uniq, inv = np.unique(flat, axis=0, return_inverse=True)
    return inv.reshape(img.shape[:2]), [name(u) for u in uniq]


def pcl_bitmap(data):
    """The pixels a LaserJet file sets, at its raster resolution: rows start
    at a cursor position in 1/300 inch dots (ESC * p # x, # Y) and hold one
    bit per raster pixel (ESC * b # W and the bytes)."""
    seq = re.compile(rb"\x1b([&*])([a-z])((?:-?\d+[a-z])*-?\d+[A-Z])")
    rows, i, x, y, res = [], 0, 0, 0, 300
    while i < len(data):
        if data[i] != 27:
            raise ValueError("stray byte %d at %d" % (data[i], i))
        if data[i + 1:i + 4] == b"*rB":
            i += 4
            continue
        if data[i + 1:i + 2] in (b"E", b"9"):
            i += 2
            continue
        m = seq.match(data, i)
        if not m:
            raise ValueError("bad sequence at %d" % i)
        group = m.group(1) + m.group(2)
        i = m.end()
        for v, letter in re.findall(rb"(-?\d+)([a-zA-Z])", m.group(3)):
            v, letter = int(v), letter.lower()
            if group == b"*t" and letter == b"r":
                res = v
            elif group == b"*p" and letter == b"x":
                x = v
            elif group == b"*p" and letter == b"y":
                y = v
            elif group == b"*b" and letter == b"w":
                rows.append((y, x, data[i:i + v]))
                i += v
    step = 300 // res
    h = max(r[0] for r in rows) // step + 1
    w = max(r[1] // step + 8 * len(r[2]) for r in rows) + 1
    bits = np.zeros((h, w), dtype=np.uint8)
    for y, x, b in rows:
        row = np.unpackbits(np.frombuffer(b, dtype=np.uint8))
        bits[y // step, x // step:x // step + len(row)] |= row
    return bits


def segments(kind, text):
    """The drawn segments of a pic or HP-GL file, as (x0, y0, x1, y1)."""
    out, at, down = [], None, False
    if kind == "pic":
        for m in re.finditer(r"^(move|line) to (-?[0-9.]+),(-?[0-9.]+)", text, re.M):
            p = (float(m.group(2)), float(m.group(3)))
            if m.group(1) == "line" and at is not None:
                out.append(at + p)
            at = p
        return out
    # HP-GL: instructions end at ';', a label (LB) at its terminator ETX
    i = 0
    while i < len(text):
        op = text[i:i + 2]
        if op == "LB":
            j = text.find("\x03", i)
            i = len(text) if j < 0 else j + 1
            continue
        j = text.find(";", i)
        j = len(text) if j < 0 else j
        args = text[i + 2:j]
        i = j + 1
        if op in ("PU", "PD"):
            down = op == "PD"
        if op in ("PU", "PD", "PA") and args.strip():
            v = [float(a) for a in args.split(",")]
            for x, y in zip(v[0::2], v[1::2]):
                if down and at is not None:
                    out.append(at + (x, y))
                at = (x, y)
    return out


def main():
    what, path = sys.argv[1], sys.argv[2]
    if what == "bands":
        codes, names = image_codes(path)
        for b in bands(codes, names):
            print(" ".join(b))
    elif what == "lj":
        bits = pcl_bitmap(open(path, "rb").read())
        # any 4 x 4 window of a 4 x 4 ordered halftone holds its level
        h, w = bits.shape
        c = np.cumsum(np.cumsum(np.pad(bits.astype(np.int32), ((1, 0), (1, 0))), 0), 1)
        level = c[4:, 4:] - c[:-4, 4:] - c[4:, :-4] + c[:-4, :-4]
        names = ["white"] + ["L%d" % k for k in range(1, 17)]
        # windows across an edge hold part of a level: a run of one level
        # at least 5 windows long lies inside a filled shape
        for b in bands(level, names, min_run=5):
            print(" ".join(b))
    elif what == "svg":
        text = open(path).read()
        for m in re.finditer(r"<(path|polygon|polyline|rect|line|text|ellipse)\b([^>]*)>", text):
            tag, attrs = m.group(1), m.group(2)
            fill = re.search(r'fill="(#[0-9A-Fa-f]{6})"', attrs)
            stroke = re.search(r'stroke="(#[0-9A-Fa-f]{6})"', attrs)
            if tag == "text":
                kind, col = "text", fill
            elif fill:
                kind, col = "fill", fill
            else:
                kind, col = "line", stroke
            if col:
                h = col.group(1)
                print(kind, name((int(h[1:3], 16), int(h[3:5], 16), int(h[5:7], 16))))
    elif what == "darkest":
        img = np.asarray(Image.open(path).convert("RGB"))
        h, w = img.shape[:2]
        x0, y0, x1, y1 = (float(a) for a in sys.argv[3:7])
        c0, c1 = sorted((int(round(x0 * (w - 1))), int(round(x1 * (w - 1)))))
        r0, r1 = sorted((int(round((1 - y0) * (h - 1))), int(round((1 - y1) * (h - 1)))))
        box = img[r0:r1 + 1, c0:c1 + 1].reshape(-1, 3).astype(int)
        dark = box[np.argmin(box.sum(axis=1))]
        # a text's strokes come out near black, a little grey in some readers
        print("black" if dark.max() <= 64 else name(dark))
    elif what == "ljat":
        bits = pcl_bitmap(open(path, "rb").read())
        step = 4  # the 75-dpi raster: four dots a pixel
        v = [float(a) for a in sys.argv[3:]]
        for x, y in zip(v[0::2], v[1::2]):
            cx, cy = int(x * 2400 / step), int((60 + (1 - y) * 3180) / step)
            # the most pixels any 4 x 4 cell near the point sets
            win = bits[max(cy - 4, 0):cy + 5, max(cx - 4, 0):cx + 5].astype(int)
            level = max((int(win[r:r + 4, c:c + 4].sum()) for r in range(max(len(win) - 3, 1))
                         for c in range(max(win.shape[1] - 3, 1))), default=0)
            print("white" if level == 0 else "L%d" % level)
    elif what == "ljpages":
        print(len(re.findall(rb"\x1b\*t\d+R", open(path, "rb").read())))
    elif what == "strokes":
        kind, path = sys.argv[2], sys.argv[3]
        x0, y0, x1, y1 = (float(a) for a in sys.argv[4:8])
        xl, xh, yl, yh = min(x0, x1), max(x0, x1), min(y0, y1), max(y0, y1)
        inside = [s for s in segments(kind, open(path, encoding="latin-1").read())
                  if xl < (s[0] + s[2]) / 2 < xh and yl < (s[1] + s[3]) / 2 < yh]
        print(len(inside))
    elif what == "at":
        img = np.asarray(Image.open(path).convert("RGB"))
        h, w = img.shape[:2]
        v = [float(a) for a in sys.argv[3:]]
        for x, y in zip(v[0::2], v[1::2]):
            cx, cy = int(round(x * (w - 1))), int(round((1 - y) * (h - 1)))
            # the colour least like white within two pixels
            box = img[max(cy - 2, 0):cy + 3, max(cx - 2, 0):cx + 3].reshape(-1, 3).astype(int)
            print(name(box[np.argmin(box.sum(axis=1))]))


main()
