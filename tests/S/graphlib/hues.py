"""Prints, for each PPM file named, whether it holds pure red, pure green and
pure blue areas (more than 50 pixels of each), as three 0/1 digits."""
import sys


def ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maximum; comments skipped
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    return int(fields[1]), int(fields[2]), data[pos + 1:]


for path in sys.argv[1:]:
    w, h, px = ppm(path)
    counts = [0, 0, 0]
    for i in range(0, 3 * w * h, 3):
        r, g, b = px[i], px[i + 1], px[i + 2]
        for k, c in enumerate(((255, 0, 0), (0, 255, 0), (0, 0, 255))):
            if abs(r - c[0]) < 40 and abs(g - c[1]) < 40 and abs(b - c[2]) < 40:
                counts[k] += 1
    print("".join("1" if c > 50 else "0" for c in counts))
