"""psfiledev with values that would break the file: font names that hold
PostScript syntax (a blank, a newline, delimiters) sent on the pipe and
given to ps.file, and plotting parameters or positions that are not
numbers, infinite or near the largest single.  Every file is read by
ghostscript, which must find one page and no error."""
import glob
import os
import re
import struct
import subprocess

from devlib import BUILD, Device, Checks, tempdir, text_option, s_prolog

c = Checks()
PROLOG = s_prolog()


def options(file):
    return [0, 0, 0, 0, 0, 18, 36, 594, 756] + text_option("letter") + text_option(file)


def ghostscript(path):
    """(status, error text, pages) as ghostscript's bbox device counts them."""
    r = subprocess.run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox", path],
                       capture_output=True, timeout=60)
    err = r.stderr.decode("latin-1")
    return r.returncode, err, err.count("%%BoundingBox:")


def page(fonts, pairs=(), text_at=(0.5, 0.5)):
    """One page through the pipe: a line, a text and a polygon after the parameter changes."""
    d = tempdir()
    dev = Device("psfiledev", cwd=d)
    dev.start(options("out.ps"))
    dev.ps_strings("Ap", PROLOG)
    dev.ps_strings("f", fonts)
    dev.ps_option("cg", struct.pack("=qq2f", 2, 1, 0.0, 0.5))
    dev.ps_option("r", struct.pack("=4f", 18, 36, 594, 756))
    dev.diff([(32, 0), (33, 5760), (34, 0), (35, 7200), (36, 0), (37, 5760), (38, 0), (39, 7200)])
    if pairs:
        dev.diff(list(pairs))
    dev.xy("L", [0.2, 0.8], [0.5, 0.5])
    dev.op("T"); dev.long(2); dev.floats([text_at[0], text_at[1], 0.5]); dev.send(b"hi")
    assert dev.byte() == "T"
    dev.read_floats(2)
    dev.xy("G", [0.2, 0.4, 0.3], [0.2, 0.2, 0.4])
    dev.simple("X")
    rc, err = dev.finish()
    path = os.path.join(d, "out.ps")
    return path, (open(path, "rb").read() if os.path.exists(path) else b""), err


# Font names that would end the name token or the comment line they are
# written in: the file keeps one page, and the names are said to be changed.
for name in ("Times-Roman\nshowpage", "Courier (x) show", "Helvetica/Bold", "Sym%bol", "A{B}[C]<D>"):
    path, data, err = page(["Helvetica", name], pairs=[(79, 2)])
    status, gerr, pages = ghostscript(path)
    what = "font %r" % name
    c.eq(what + ": ghostscript reads one page", (status, "Error" in gerr, pages), (0, False, 1))
    block = data.split(b"/Fonts [\n")[1].split(b"] def")[0].split(b"\n")[:-1] if b"/Fonts [" in data else []
    c.ok(what + ": one name token a font", len(block) == 2 and all(re.match(rb"^\t/[^\s()<>\[\]{}/%]+$", l)
                                                                    for l in block), repr(block))
    comments = [l for l in data.split(b"\n") if l.startswith(b"%%") and b"font" in l.lower()]
    c.ok(what + ": font comments one line each", all(re.match(rb"^%%[A-Za-z]+: (\(atend\)|font( [^\s()<>\[\]{}/%]+)+)$",
                                                              l) for l in comments), repr(comments))
    c.ok(what + ": said", "is not a PostScript name" in err, err)

# Parameters that are not numbers, infinite or near the largest single:
# line type, width, colour, rotation, size, font, plot and figure regions.
slots = [8, 9, 10, 14, 18, 40, 41, 44, 45, 79]
for value in (float("nan"), float("inf"), -float("inf"), 3e38, -3e38):
    path, data, err = page(["Helvetica"], pairs=[(s, value) for s in slots])
    status, gerr, pages = ghostscript(path)
    what = "parameters %g" % value
    c.eq(what + ": ghostscript reads one page", (status, "Error" in gerr, pages), (0, False, 1))
    c.ok(what + ": no nan or inf written", b"nan" not in data and b"inf" not in data)

# A text placed at a position that is not a number or beyond any page.
for at in ((float("nan"), 0.5), (float("inf"), float("-inf")), (3e38, -3e38)):
    path, data, err = page(["Helvetica"], text_at=at)
    status, gerr, pages = ghostscript(path)
    what = "text at %r" % (at,)
    c.eq(what + ": ghostscript reads one page", (status, "Error" in gerr, pages), (0, False, 1))
    lines = [l for l in data.split(b"\n") if l.startswith(b"(hi)")]
    c.eq(what + ": one text", len(lines), 1)
    c.ok(what + ": integer positions within 1e9", all(abs(int(v)) <= 10 ** 9 for l in lines
                                                      for v in l.split()[1:3]), repr(lines))

# ps.file refuses a font name that is not a PostScript name, before the program starts.
work = tempdir()
os.mkdir(os.path.join(work, ".Data"))
env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=work)
script = ('ps.file("f.ps", fonts = c("Helvetica", "Times-Roman\\nshowpage"))\n'
          'ps.file("g.ps", fonts = c("Helvetica", "My Font"))\n'
          'ps.file("h.ps", fonts = "")\n'
          'dev.cur()\n')
r = subprocess.run([os.path.join(BUILD, "Vorel")], input=script.encode(), env=env, cwd=work,
                   capture_output=True, timeout=60)
out = (r.stdout + r.stderr).decode("latin-1")
c.eq("ps.file refuses each name", out.count("is not a PostScript font name"), 3)
c.ok("ps.file names the font", "font 2 is not" in out and "font 1 is not" in out, out)
c.eq("no device opened (the null device is current)", r.stdout.decode().strip(), "[1] 1")
c.eq("no file written", glob.glob(os.path.join(work, "*.ps")), [])

c.close()
