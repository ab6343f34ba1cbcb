"""psfiledev: its device description, page files checked by reading them
and by rendering them with ghostscript, one-file mode, the path-length
limit, print commands and generated file names."""
import glob
import os
import stat
import struct
import subprocess
import time

from devlib import Device, Checks, tempdir, text_option, s_prolog

c = Checks()
PROLOG = s_prolog()


def options(paper="a4", region=None, landscape=0, printfiles=0, file=""):
    r = list(region) if region else [-1, 0, 0, 0]
    return [0, 0, landscape, printfiles, 0] + r + text_option(paper) + text_option(file)


def configure(dev, region=(18, 36, 594, 756)):
    dev.ps_strings("Ap", PROLOG)
    dev.ps_strings("f", ["Helvetica"])
    dev.ps_option("cg", struct.pack("=qq2f", 2, 1, 0.0, 0.5))
    if region:
        dev.ps_option("r", struct.pack("=4f", *region))


def near(a, b, tol=1e-3):
    return abs(a - b) <= tol * max(1, abs(b))


def render(path, d):
    """Renders every page at 72 dpi; returns (status, list of pages as sets of black (x, y) points)."""
    r = subprocess.run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pbmraw", "-r72",
                        "-dDEVICEWIDTHPOINTS=612", "-dDEVICEHEIGHTPOINTS=792",
                        "-sOutputFile=" + os.path.join(d, "page%d.pbm"), path], capture_output=True, timeout=60)
    pages = []
    for f in sorted(glob.glob(os.path.join(d, "page*.pbm"))):
        data = open(f, "rb").read()
        fields, at = [], 0
        while len(fields) < 3:  # magic, width, height; comments skipped
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at) + 1
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        w, h = int(fields[1]), int(fields[2])
        bits = data[at + 1:]
        row = (w + 7) // 8
        black = set()
        for y in range(h):
            for bx in range(row):
                byte = bits[y * row + bx]
                if byte:
                    for k in range(8):
                        if byte & (0x80 >> k):
                            black.add((bx * 8 + k, h - 1 - y))  # y upwards, in points
        pages.append(black)
        os.remove(f)
    return r.returncode, r.stderr.decode(), pages


# Device description: paper a4, no region, portrait.
d = tempdir()
dev = Device("psfiledev", cwd=d)
block = dev.start(options("a4"))
c.eq("slot 30", block[29], -423.0)
c.ok("slot 23", near(block[22], 720 * 0.99 * 210 / 25.4), str(block[22]))
c.ok("slot 25", near(block[24], 720 * 0.99 * 297 / 25.4), str(block[24]))
# A region of 18 36 594 756 in landscape: a page of 10 x 8 inches.
ldev = Device("psfiledev", cwd=d)
land = ldev.start(options("letter", region=(18, 36, 594, 756), landscape=1))
ldev.finish()
c.ok("landscape page", near(land[22], 720 * 0.99 * 10) and near(land[24], 720 * 0.99 * 8), str(land[22:25]))
# Without a region every page start fails.
dev.ps_strings("Ap", PROLOG)
dev.xy("L", [0.2, 0.8], [0.5, 0.5])
dev.simple("E")
dev.stderr_until(b"Illegal imageable region: 0 0 0 0")
dev.finish()
c.eq("no file without a region", glob.glob(os.path.join(d, "ps.out.*")), [])

# A page with a line, placed where the transform and the region put it.
d = tempdir()
dev = Device("psfiledev", cwd=d)
block = dev.start(options("letter", region=(18, 36, 594, 756)))
configure(dev)
x = [0.2, 0.8]
y = [0.5, 0.5]
dev.xy("L", x, y)
dev.simple("E")
rc, err = dev.finish()
files = glob.glob(os.path.join(d, "ps.out.*"))
c.eq("one page file", len(files), 1)
text = open(files[0]).read()
c.ok("EPSF header", text.startswith("%!PS-Adobe-3.0 EPSF-3.0\n"), text[:40])
c.ok("default title", "\n%%Title: (Tovan Graphics)\n" in text)
# The page of 8 x 10 inches (the region / 72), 0.99 of it used, centred in the region.
W, H = 0.99 * 8 * 72, 0.99 * 10 * 72
left, bottom = (18 + 594) / 2 - W / 2, (36 + 756) / 2 - H / 2
dev_x = [block[35] + block[36] * u for u in x]
dev_y = [block[37] + block[38] * v for v in y]
page_x = [left + (v - block[21]) / (block[22] - block[21]) * W for v in dev_x]
page_y = [bottom + (v - block[23]) / (block[24] - block[23]) * H for v in dev_y]
bbox = [int(v) for v in text.split("%%BoundingBox: ")[1].split("\n")[0].split()]
status, gerr, pages = render(files[0], d)
c.eq("ghostscript status", (status, "Error" in gerr), (0, False))
c.eq("pages rendered", len(pages), 1)
if pages:
    xs = [p[0] for p in pages[0]]
    ys = [p[1] for p in pages[0]]
    c.ok("line drawn", len(xs) > 100, str(len(xs)))
    if xs:
        c.ok("line x extent", abs(min(xs) - page_x[0]) <= 2 and abs(max(xs) - page_x[1]) <= 2,
             "%s %s %s" % (min(xs), max(xs), page_x))
        c.ok("line height", abs(min(ys) - page_y[0]) <= 2 and abs(max(ys) - page_y[0]) <= 2,
             "%s %s %s" % (min(ys), max(ys), page_y))
        c.ok("inside the bounding box", bbox[0] <= min(xs) and max(xs) <= bbox[2] and bbox[1] <= min(ys)
             and max(ys) <= bbox[3], "%s %s" % (bbox, (min(xs), max(xs), min(ys), max(ys))))

# One-file mode: one header, two pages, one trailer.
d = tempdir()
dev = Device("psfiledev", cwd=d)
dev.start(options("letter", region=(18, 36, 594, 756)))
configure(dev)
dev.ps_option("lo", struct.pack("=q", 1))
dev.xy("L", [0.1, 0.9], [0.1, 0.9])
dev.simple("E")
dev.xy("L", [0.1, 0.9], [0.9, 0.1])
dev.simple("X")
dev.finish()
files = glob.glob(os.path.join(d, "ps.out.*"))
c.eq("one file", len(files), 1)
text = open(files[0]).read() if files else ""
c.eq("one header", text.count("%!PS-Adobe"), 1)
c.ok("not EPSF", text.startswith("%!PS-Adobe-3.0\n"), text[:30])
c.ok("page comments", "\n\n%%Page: 1 1\n" in text and "\n\n%%Page: 2 2\n" in text)
c.eq("trailer", text.count("%%Trailer\n%%Pages: 2\n"), 1)
if files:
    status, gerr, pages = render(files[0], d)
    c.eq("two pages rendered", (status, len(pages)), (0, 2))

# A page with nothing drawn writes nothing; a printgraph request while pages
# go into the device's own file goes to a file of its own.
d = tempdir()
dev = Device("psfiledev", cwd=d)
dev.start(options("letter", region=(18, 36, 594, 756)))
configure(dev)
dev.ps_option("lo", struct.pack("=q", 1))
dev.simple("E")
c.eq("empty page: no file", glob.glob(os.path.join(d, "ps.out.*")), [])
dev.xy("L", [0.1, 0.9], [0.1, 0.9])
opts = b'-1 -1 -1 -1 -1 0 -1 -1 "" "" "" "" ""'
dev.op("s"); dev.long(len(opts)); dev.send(opts)
c.eq("printgraph echo", dev.byte(), "s")
c.eq("printgraph file", len(glob.glob(os.path.join(d, "ps.out.*"))), 1)
dev.simple("X")
dev.finish()
files = glob.glob(os.path.join(d, "ps.out.*"))
c.eq("device file and printgraph file", len(files), 2)
c.ok("each complete", all(open(f).read().endswith("W\n%%EOF\n") for f in files))

# 751 line elements: one forced stroke with its comment.
d = tempdir()
dev = Device("psfiledev", cwd=d)
dev.start(options("letter", region=(18, 36, 594, 756)))
configure(dev)
xs = [0.1 + 0.001 * i for i in range(752)]
ys = [0.4 if i % 2 else 0.6 for i in range(752)]
dev.xy("L", xs, ys)
dev.simple("X")
dev.finish()
files = glob.glob(os.path.join(d, "ps.out.*"))
text = open(files[0]).read() if files else ""
c.eq("forced strokes", [l for l in text.splitlines() if l.startswith("C ")], ["C % limitcheck avoid max=750"])
if files:
    status, gerr, pages = render(files[0], d)
    c.eq("long path renders", (status, "Error" in gerr), (0, False))

# Print commands get the file name as one word; a command that fails is not
# taken for a failure to start, and the file stays.
d = tempdir()
script = os.path.join(d, "print me")
with open(script, "w") as f:
    f.write('#!/bin/sh\ncp "$1" "%s/copied.ps"\nexit 1\n' % d)
os.chmod(script, 0o755)
name = "a b;touch pwned.ps"
dev = Device("psfiledev", cwd=d)
dev.start(options("letter", region=(18, 36, 594, 756), printfiles=1, file=name))
configure(dev)
dev.ps_string("C", "'%s'" % script)
dev.xy("L", [0.1, 0.9], [0.1, 0.9])
dev.simple("E")
rc, err = dev.finish()
for _ in range(100):
    if os.path.exists(os.path.join(d, "copied.ps")):
        break
    time.sleep(0.05)
time.sleep(0.1)
c.ok("print command message", 'Finished postscript file, executing command "\'%s\'".' % script in err, err)
c.ok("file reached the command", os.path.exists(os.path.join(d, "copied.ps")) and
     open(os.path.join(d, "copied.ps")).read() == open(os.path.join(d, name)).read())
c.ok("name not split by the shell", not os.path.exists(os.path.join(d, "pwned.ps")))

# Generated names: each page file is a new regular file of its own.
d = tempdir()
dev = Device("psfiledev", cwd=d)
dev.start(options("letter", region=(18, 36, 594, 756)))
configure(dev)
for k in range(3):
    dev.xy("L", [0.1, 0.9], [0.1, 0.9])
    dev.simple("E")
dev.finish()
files = glob.glob(os.path.join(d, "ps.out.*"))
c.eq("three page files", len(files), 3)
c.ok("regular files", all(stat.S_ISREG(os.lstat(f).st_mode) for f in files))
c.ok("names of ps.out. and 7 characters", all(len(os.path.basename(f)) == 14 for f in files), str(files))

# An image of cells of uneven widths: x boundaries 0.1 0.3 0.9, y boundaries
# 0.1 0.5 0.6 0.9 (user units), values 1 to 6 over two image colours, red
# and blue: the cells below 3.5 red, the others blue.
d = tempdir()
dev = Device("psfiledev", cwd=d)
block = dev.start(options("letter", region=(18, 36, 594, 756)))
configure(dev)
dev.ps_option("ci", struct.pack("=qq6f", 2, 3, 1, 0, 0, 0, 0, 1))
ix, iy = [0.1, 0.3, 0.9], [0.1, 0.5, 0.6, 0.9]
dev.op("i"); dev.long(3); dev.floats(ix); dev.long(4); dev.floats(iy); dev.long(6); dev.floats([1, 2, 3, 4, 5, 6])
dev.floats([1, 6, -999]); dev.long(0)
c.eq("image echo", dev.byte(), "i")
dev.simple("X")
dev.finish()
files = glob.glob(os.path.join(d, "ps.out.*"))
if files:
    out = os.path.join(d, "img.ppm")
    r = subprocess.run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ppmraw", "-r72",
                        "-dDEVICEWIDTHPOINTS=612", "-dDEVICEHEIGHTPOINTS=792", "-sOutputFile=" + out, files[0]],
                       capture_output=True, timeout=60)
    data = open(out, "rb").read()
    pixels = data[data.index(b"255\n") + 4:]

    def colour(u, v):  # the rendered colour at user (u, v)
        px = left + (block[35] + block[36] * u - block[21]) / (block[22] - block[21]) * W
        py = bottom + (block[37] + block[38] * v - block[23]) / (block[24] - block[23]) * H
        at = 3 * ((791 - int(py)) * 612 + int(px))
        return tuple(pixels[at:at + 3])

    red, blue = (255, 0, 0), (0, 0, 255)
    c.eq("image cells", [colour(0.2, 0.3), colour(0.6, 0.3), colour(0.2, 0.55), colour(0.6, 0.55), colour(0.5, 0.8)],
         [red, red, red, blue, blue])

# Appending ("la") to a file of this system: the pages go on and the trailer counts them all.
d = tempdir()
for k in range(2):
    dev = Device("psfiledev", cwd=d)
    dev.start(options("letter", region=(18, 36, 594, 756), file="a.ps"))
    configure(dev)
    dev.ps_option("la", struct.pack("=q", 1))
    dev.xy("L", [0.1, 0.9], [0.1 + 0.5 * k, 0.9])
    dev.simple("X")
    dev.finish()
text = open(os.path.join(d, "a.ps")).read()
c.ok("appended header", text.startswith("%!PS-Adobe-3.0\n%%CreationDate: [appended to file] "), text[:60])
c.eq("appended pages", [l for l in text.splitlines() if l.startswith("%%Page:")],
     ["%%Page: 1 1", "%%Page: 2 2"])
c.eq("appended trailer", text.count("%%Trailer\n%%Pages: 2\n"), 1)
c.eq("old copy removed", sorted(os.listdir(d)), ["a.ps"])

# A numbered name already taken by a link (here one that points nowhere) is
# skipped, never written through.
d = tempdir()
victim = os.path.join(d, "victim.ps")
os.symlink(victim, os.path.join(d, "t0001.ps"))
dev = Device("psfiledev", cwd=d)
dev.start(options("letter", region=(18, 36, 594, 756)))
configure(dev)
dev.ps_string("o", "t####.ps")
dev.xy("L", [0.1, 0.9], [0.1, 0.9])
dev.simple("E")
dev.finish()
c.ok("link not followed", not os.path.exists(victim))
c.ok("next number used", os.path.isfile(os.path.join(d, "t0002.ps")) and not os.path.islink(os.path.join(d, "t0002.ps")))

c.close()
