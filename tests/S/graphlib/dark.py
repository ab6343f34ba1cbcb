"""Prints, for each PGM file named, the share of dark pixels (below half
grey) in the middle ninth of the page, rounded to two places."""
import sys


def pgm(path):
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
    w, h, px = pgm(path)
    box = [px[r * w + c] for r in range(h // 3, 2 * h // 3) for c in range(w // 3, 2 * w // 3)]
    print(round(sum(v < 128 for v in box) / len(box), 2))
