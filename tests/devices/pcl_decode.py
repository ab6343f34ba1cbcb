"""The LaserJet files of pclfiledev read back: a decoder written from the
PCL sequences (reset, page set-up, resolution, cursor position in dots,
raster start, raster rows, raster end), the bitmap it gives, and the start
options of a picture."""
import re

from devlib import text_option


def decode(data):
    """Returns (commands, runs): the escape sequences as (group, value, letter) and the raster
    runs as (y, x, bytes) in dots."""
    cmds, runs = [], []
    i, x, y, in_raster = 0, 0, 0, False
    seq = re.compile(rb"\x1b([&*])([a-z])((?:-?\d+[a-z])*-?\d+[A-Z])")
    while i < len(data):
        if data[i] != 27:
            raise ValueError("stray byte %d at %d" % (data[i], i))
        if data[i + 1:i + 4] == b"*rB":  # raster end, no value
            cmds.append(("*r", None, "b"))
            in_raster = False
            i += 4
            continue
        if data[i + 1:i + 2] in (b"E", b"9"):
            cmds.append((data[i + 1:i + 2].decode(), None, None))
            i += 2
            continue
        m = seq.match(data, i)
        if not m:
            raise ValueError("bad sequence at %d: %r" % (i, data[i:i + 12]))
        group = m.group(1).decode() + m.group(2).decode()
        params = re.findall(rb"(-?\d+)([a-zA-Z])", m.group(3))
        i = m.end()
        for v, letter in params:
            v, letter = int(v), letter.decode().lower()
            cmds.append((group, v, letter))
            if group == "*p" and letter == "x":
                x = v
            elif group == "*p" and letter == "y":
                y = v
            elif group == "*r" and letter == "a":
                in_raster = True
            elif group == "*b" and letter == "w":
                if not in_raster:
                    raise ValueError("raster data outside a raster")
                runs.append((y, x, data[i:i + v]))
                i += v
    return cmds, runs


def pixels(runs):
    on = set()
    for y, x, b in runs:
        for k, byte in enumerate(b):
            for bit in range(8):
                if byte & (0x80 >> bit):
                    on.add((x + 8 * k + bit, y))
    return on


def options(w=4, h=3, landscape=0, onefile=1, rasters=300, paper="letter"):
    return [w, h, landscape, onefile, 0, -1, rasters, -1] + text_option(paper) + text_option("")
