#!/usr/bin/python3
"""Converts the simplex roman Hershey glyphs of Debian's hershey-fonts-data
(/usr/share/hershey-fonts/rowmans.jhf, character codes from 32 in order)
into the stroke-font table of the LaserJet writer
(devices/framework/strokefont_data.h).

A .jhf glyph is a 5-character number, a 3-character count of coordinate
pairs (the first pair being the left and right bearings), then the pairs,
each coordinate a letter whose offset from 'R' is the value, y downwards;
the pair " R" lifts the pen.  The table keeps y upwards and marks a pen
lift by x = 31.

    tools/hershey/convert_rowmans.py [rowmans.jhf] > devices/framework/strokefont_data.h
"""
import sys

path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/hershey-fonts/rowmans.jhf"
text = open(path, encoding="latin-1").read().split("\n")
glyphs = []
i = 0
while i < len(text):
    line = text[i]
    i += 1
    if not line.strip():
        continue
    count = int(line[5:8])
    data = line[8:]
    while len(data) < 2 * count:
        data += text[i]
        i += 1
    pairs = [data[2 * k:2 * k + 2] for k in range(count)]
    left, right = ord(pairs[0][0]) - ord("R"), ord(pairs[0][1]) - ord("R")
    vertices = []
    for p in pairs[1:]:
        if p == " R":
            vertices.append((31, 0))
        else:
            vertices.append((ord(p[0]) - ord("R"), -(ord(p[1]) - ord("R"))))
    glyphs.append((left, right, vertices))
# The file goes on to code 127; the writer draws its own glyph there.
if len(glyphs) < 95:
    sys.exit("expected the glyphs of codes 32 to 126, found %d" % len(glyphs))
glyphs = glyphs[:95]

print("/*")
print(" * strokefont_data.h — the simplex roman glyphs of character codes 32 to")
print(" * 126, converted by tools/hershey/convert_rowmans.py from Debian's")
print(" * hershey-fonts-data (rowmans.jhf): vertex count, left and right bearings,")
print(" * then the vertices (x, y upwards; x = 31 lifts the pen).")
print(" *")
print(" * The acknowledgements that go with the Hershey font data:")
print(" *   The Hershey Fonts were originally created by Dr. A. V. Hershey while")
print(" *   working at the U. S. National Bureau of Standards.")
print(" *   The format of the Font data in this distribution was originally created")
print(" *   by James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica,")
print(" *   MA 01821 (mit-eddie!ci-dandelion!hurt).")
print(" */")
print("static const signed char stroke_glyphs_32_126[] = {")
offsets = []
at = 0
for code, (left, right, vs) in enumerate(glyphs, 32):
    offsets.append(at)
    flat = [len(vs), left, right] + [v for xy in vs for v in xy]
    at += len(flat)
    ch = chr(code)
    label = "space" if ch == " " else ("backslash" if ch == "\\" else ch)
    print("    /* %s */ %s," % (label, ", ".join(str(v) for v in flat)))
print("};")
print("static const unsigned short stroke_glyph_offsets[95] = {")
for k in range(0, 95, 12):
    print("    " + ", ".join(str(o) for o in offsets[k:k + 12]) + ",")
print("};")
