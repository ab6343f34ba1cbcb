#!/usr/bin/python3
"""Run the programs of gen.py on every file device and open each file in its
own reader.

Usage: run.py BUILD_DIR FIRST_SEED LAST_SEED [JOBS [CALLS]]
       run.py BUILD_DIR --file PROGRAM.S [SEED]  (one program, its files kept)

One engine a program: the program's body runs once for each device (the
same random numbers each time), between the device's opening and dev.off(),
and once more with each call captured as a picture and displayed on a
PostScript file.  Then each file is opened by the outside tool:

  postscript, ps.file, the picture run  gs (nullpage)
  pdf.graph                             qpdf --check, gs (nullpage)
  pic                                   groff -p -Tps, then gs
  hpgl                                  hp2xx -m png
  printer                               lines within the page's width and height
  wmf.graph, emf.graph                  the record walker of tests/S/metafiles,
                                        wmf2svg / emf2svg-conv
  laserjet.file                         the PCL decoder of tests/devices

and classified: crash (the engine dies, a signal, a sanitizer report, an
internal error), hang (past the limit), reject (the tool fails or warns),
coords (a PostScript, PDF, pic or HP-GL number that is NaN, Inf or beyond
1e9), pages (the devices disagree on the count of pages with something on them).  Each bad program is
kept as $FUZZ_OUT/bad_SEED.S with bad_SEED.txt (what was found and the
engine's output) and its files in $FUZZ_OUT/bad_SEED/.
FUZZ_ASAN=1 when BUILD_DIR is an address-checked build.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SRC, "tests", "devices"))
sys.path.insert(0, os.path.join(SRC, "tests", "S", "metafiles"))
import pcl_decode  # noqa: E402
import check_metafile  # noqa: E402

OUT = os.environ.get("FUZZ_OUT", "/tmp/fuzz_graphics")
ASAN = os.environ.get("FUZZ_ASAN", "") not in ("", "0")
LIMIT = float(os.environ.get("FUZZ_TIMEOUT", "900" if ASAN else "180"))
TOOL_LIMIT = 60

# Each device: its opening (the program's files are written in the scratch
# folder) and the file or files it leaves.
DEVICES = [
    ("postscript", 'postscript(file = "o.ps")', "o.ps"),
    ("pdf", 'pdf.graph(file = "o.pdf")', "o.pdf"),
    ("pic", 'pic("o.pic")', "o.pic"),
    ("hpgl", 'hpgl("o.hpgl", ask = F, advance = T)', "o.hpgl"),
    ("printer", 'printer(file = "o.txt")', "o.txt"),
    ("wmf", 'wmf.graph("w#.wmf")', "w*.wmf"),
    ("emf", 'emf.graph("e#.emf")', "e*.emf"),
    ("ps.file", 'ps.file("f.ps", onefile = T)', "f.ps"),
    ("laserjet", 'laserjet.file("o.pcl", onefile = T)', "o.pcl"),
]
FLAG = re.compile(r"Terminating|Signal:|nternal error|nternal problem|[Bb]otch|"
                  r"AddressSanitizer|runtime error:|LeakSanitizer|Segmentation|Aborted|core dumped|"
                  r"terminate called|std::|Assertion|Unrecoverable|Unable to obtain requested dynamic memory")
# The graphics functions' own words when given nothing to draw.
KNOWN = re.compile(r"internal error: need to have at least one legend|"
                   r"internal error: at least one point is needed|"
                   r"internal error: nbx = 0, need to have at least one bar|"
                   r"internal error: lengths of x and y do not match|"
                   r"internal error: Wrong number of bar names")
NUM = re.compile(rb"(?<![A-Za-z0-9_.#/<])[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?(?![A-Za-z0-9_.>])")
NANINF = re.compile(rb"(?i)(?<![A-Za-z/])-?(?:nan|inf(?:inity)?)(?![A-Za-z])")


def script(body, seed):
    lines = body.rstrip("\n").split("\n")
    head, calls = lines[0], lines[1:]
    s = [head]
    # a call that succeeds after each one: the session ends after too many
    # errors in a row
    calls = [x for c in calls for x in (c, "invisible()")]
    for name, opener, _ in DEVICES:
        s += ['cat("@@%s\\n")' % name, opener, "set.seed(%d)" % seed] + calls + ["dev.off()"]
    s += ['cat("@@picture\\n")', 'postscript(file = "p.ps")', "set.seed(%d)" % seed]
    s += ["display(picture({%s}))" % c if c != "invisible()" else c for c in calls]
    s += ["dev.off()", 'cat("@@end\\n")']
    return "\n".join(s) + "\n"


def engine(build, text, d):
    os.mkdir(d + "/.Data")
    env = dict(os.environ, SHOME=build + "/shome", HOME=d, TMPDIR=d, S_TMPDIR=d,
               ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:hard_rss_limit_mb=3000")
    limit = "" if ASAN else "ulimit -v 3000000; "
    p = subprocess.Popen(["bash", "-c", limit + "exec %s/Vorel" % build], cwd=d, env=env, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        out, _ = p.communicate(text.encode(), timeout=LIMIT)
        return out.decode(errors="replace"), p.returncode
    except subprocess.TimeoutExpired:
        # the engine and the device programs it started are one group
        os.killpg(p.pid, 9)
        out, _ = p.communicate()
        return out.decode(errors="replace") + "\n<<TIMEOUT>>", -999


def tool(cmd, d, limit=None, tries=2):
    """(status, output) of a reader; one that runs past its limit is tried
    once more (a machine busy with other builds stalls them now and then)."""
    for _ in range(tries):
        try:
            p = subprocess.run(cmd, cwd=d, shell=True, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=limit or TOOL_LIMIT)
            return p.returncode, p.stdout.decode(errors="replace")
        except subprocess.TimeoutExpired:
            pass
    return -999, "tool timed out"


def coords(data):
    """A NaN, Inf or number beyond 1e9 among the file's numbers (sizes the
    user asks for, a text a million points high, stay below)."""
    # the labels' own characters (PostScript and PDF strings, pic's quoted
    # texts) are no coordinates
    data = re.sub(rb"\((?:\\.|[^\\)])*\)|\"(?:\\.|[^\\\"\n])*\"", b"()", data)
    m = NANINF.search(data)
    if m:
        return m.group(0).decode()
    for m in NUM.finditer(data):
        try:
            v = abs(float(m.group(0)))
        except ValueError:
            continue
        if v > 1e9:
            return m.group(0).decode()
    return None


def ps_body(data):
    """The pages of a PostScript file, without the prolog and fonts."""
    i = data.find(b"%%Page:")
    return data[i:] if i >= 0 else b""


def gs(d, f):
    rc, out = tool("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage %s" % f, d)
    return None if rc == 0 and not out.strip() else "gs (status %d): %s" % (rc, out.strip()[:300])


def check(name, pattern, d):
    """(pages, [problems]) of one device's files."""
    probs = []
    files = sorted(glob.glob(os.path.join(d, pattern)), key=lambda f: (len(f), f))
    if name in ("ps.file", "laserjet") and not files:
        return 0, probs  # the programs write a file at their first page with something on it
    if name not in ("wmf", "emf") and not files:
        return None, [("reject", "no file")]
    if name in ("postscript", "ps.file", "picture"):
        f = files[0]
        data = open(f, "rb").read()
        r = gs(d, f)
        if r:
            probs.append(("reject", r))
        # the PostScript program's writer holds its numbers within 1e30
        c = coords(ps_body(data).replace(b"1e+30 ", b"0 "))
        if c:
            probs.append(("coords", c))
        return len(re.findall(rb"^%%Page:", data, re.M)), probs
    if name == "pdf":
        rc, out = tool("qpdf --check o.pdf", d)
        if rc != 0 or "WARNING" in out:
            probs.append(("reject", "qpdf (status %d): %s" % (rc, out.strip()[-300:])))
        r = gs(d, "o.pdf")
        if r:
            probs.append(("reject", r))
        rc, out = tool("qpdf --qdf --object-streams=disable o.pdf o.qdf.pdf", d)
        if rc in (0, 3):
            c = coords(open(os.path.join(d, "o.qdf.pdf"), "rb").read().split(b"stream", 1)[-1])
            if c:
                probs.append(("coords", c))
        rc, out = tool("qpdf --show-npages o.pdf", d)
        return (int(out.split()[0]) if rc == 0 and out.strip().isdigit() else None), probs
    if name == "pic":
        rc, out = tool("groff -p -Tps o.pic > o-pic.ps", d)
        if rc != 0 or out.strip():
            probs.append(("reject", "groff (status %d): %s" % (rc, out.strip()[:300])))
        else:
            r = gs(d, "o-pic.ps")
            if r:
                probs.append(("reject", r))
        data = open(files[0], "rb").read()
        c = coords(data)
        if c:
            probs.append(("coords", c))
        # every page is a picture, drawn on or not: those counted hold a
        # line, a move or a label (lines that are not troff requests)
        blocks = re.findall(rb"^\.PS\n(.*?)^\.PE", data, re.M | re.S)
        return sum(1 for b in blocks if re.search(rb"^[^.]", b, re.M)), probs
    if name == "hpgl":
        data = open(files[0], "rb").read()
        rc, out = tool("hp2xx -q -m png -f o-hpgl.png o.hpgl", d, 15, 1)
        if rc == -999:
            # hp2xx loops on a picture of no extent (a lone dot): its own fault
            probs.append(("toolhang", "hp2xx timed out"))
        elif rc < 0 or 128 < rc < 160:
            # hp2xx itself dies on some sound files (a pen beyond its eight)
            probs.append(("toolcrash", "hp2xx (status %d)" % rc))
        elif rc != 0 or out.strip():
            # hp2xx sizes its picture by the pen positions alone: a label
            # running past them, or a pen beyond its eight, is its own
            # complaint about a sound file
            noise = re.compile(r"Illegal [xy] \(-?\d+ not in|Illegal pen number|Unexpected end of temp\. file|"
                               r"HPGL_Pt_from_tmpfile: [xy] out of range")
            if not all(noise.search(l) or not l.strip() for l in out.splitlines()):
                probs.append(("reject", "hp2xx (status %d): %s" % (rc, out.strip()[:300])))
        c = coords(re.sub(rb"LB[^\x03]*\x03", b"", data))
        if c:
            probs.append(("coords", c))
        # the paper advances at every new page, drawn on or not: the pages
        # counted are those with a line or a label on them
        return sum(1 for p in re.split(rb"A[FH];", data) if b"PD" in p or b"LB" in p), probs
    if name == "printer":
        data = open(files[0], "rb").read()
        pages = data.split(b"\f")
        for k, p in enumerate(pages[1:-1]):
            rows = p.split(b"\n")
            if len(rows) > 66 or max(len(x) for x in rows) > 80:
                probs.append(("reject", "page %d is %d rows, up to %d columns" % (k + 1, len(rows), max(len(x) for x in rows))))
                break
        if pages[-1] != b"":
            probs.append(("reject", "no final form feed"))
        return max(len(pages) - 2, 0), probs
    if name in ("wmf", "emf"):
        for f in files:
            try:
                check_metafile.walk(f)
            except check_metafile.Bad as e:
                probs.append(("reject", "%s: %s" % (os.path.basename(f), e)))
                break
            conv = "wmf2svg -o x.svg %s" if name == "wmf" else "emf2svg-conv -i %s -o x.svg"
            rc, out = tool(conv % os.path.basename(f), d)
            if rc != 0 and "bounding box has null" in out and not drawn(f):
                continue  # libwmf takes its picture's size from what is drawn: a blank page has none
            if rc != 0:
                probs.append(("reject", "%s (status %d): %s" % (conv.split()[0], rc, out.strip()[:300])))
                break
        return len(files), probs
    if name == "laserjet":
        try:
            cmds, _ = pcl_decode.decode(open(files[0], "rb").read())
        except Exception as e:
            return None, [("reject", "PCL: %s" % e)]
        return sum(1 for g, v, l in cmds if g == "&l" and l == "a"), probs
    return None, probs


def drawn(f):
    """Whether a metafile holds a record libwmf sizes its picture by (a
    line, a polygon, a rectangle or a pixel: not a text)."""
    _, recs = check_metafile.walk(f)
    return any(r[0] in ("Polygon", "Polyline", "Rectangle", "SetPixel") for r in recs)


def sections(out):
    segs, cur = {}, None
    for line in out.splitlines():
        m = re.match(r"^@@(\S+)$", line)
        if m:
            cur = m.group(1)
            segs[cur] = []
        elif cur:
            segs[cur].append(line)
    return {k: "\n".join(v) for k, v in segs.items()}


def one(build, seed, body, keep=None):
    os.makedirs(OUT + "/run", exist_ok=True)
    d = keep or tempfile.mkdtemp(prefix="g%d." % seed, dir=OUT + "/run")
    os.makedirs(d, exist_ok=True)
    out, rc = engine(build, script(body, seed), d)
    bad = []
    segs = sections(out)
    if "<<TIMEOUT>>" in out:
        bad.append(("hang", "stopped in %s" % (list(segs)[-1] if segs else "the start")))
    elif rc != 0 or "@@end" not in out:
        bad.append(("crash", "status %d, stopped in %s" % (rc, list(segs)[-1] if segs else "the start")))
    for k, v in segs.items():
        m = FLAG.search(KNOWN.sub("", v))
        if m:
            line = [x for x in v.splitlines() if FLAG.search(x)][0]
            bad.append(("crash", "%s: %s" % (k, line.strip()[:200])))
    pages = {}
    if "<<TIMEOUT>>" not in out:
        for name, _, pat in DEVICES + [("picture", None, "p.ps")]:
            if name not in segs:
                continue
            n, probs = check(name, pat, d)
            pages[name] = n
            bad += [(what, "%s: %s" % (name, msg)) for what, msg in probs]
    counts = {k: v for k, v in pages.items() if v is not None and k != "picture"}
    if counts.get("pdf") == 1 and not any(v for k, v in counts.items() if k != "pdf"):
        counts["pdf"] = 0  # a PDF document holds a page even when nothing was drawn
    if len(set(counts.values())) > 1:
        bad.append(("pages", " ".join("%s=%s" % kv for kv in sorted(counts.items()))))
    if bad and not keep:
        open("%s/bad_%d.S" % (OUT, seed), "w").write(body)
        open("%s/bad_%d.txt" % (OUT, seed), "w").write(
            "".join("%s\t%s\n" % b for b in bad) + "pages: %s\n\n" % pages + out)
        dest = "%s/bad_%d" % (OUT, seed)
        shutil.rmtree(dest, ignore_errors=True)
        shutil.copytree(d, dest, ignore=shutil.ignore_patterns(".Data", "*.png", "x.svg"))
    if not keep:
        shutil.rmtree(d, ignore_errors=True)
    return seed, bad, pages


def main():
    build = os.path.abspath(sys.argv[1])
    os.makedirs(OUT, exist_ok=True)
    if sys.argv[2] == "--file":
        body = open(sys.argv[3]).read()
        d = os.path.join(OUT, "one")
        shutil.rmtree(d, ignore_errors=True)
        _, bad, pages = one(build, int(sys.argv[4]) if len(sys.argv) > 4 else 1, body, keep=d)
        print("pages:", pages)
        for b in bad:
            print("%s\t%s" % b)
        print("files in", d)
        return
    lo, hi = int(sys.argv[2]), int(sys.argv[3])
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    n = int(sys.argv[5]) if len(sys.argv) > 5 else 30
    sys.path.insert(0, HERE)
    import gen
    nbad = 0
    with ThreadPoolExecutor(jobs) as ex:
        for seed, bad, _ in ex.map(lambda s: one(build, s, gen.program(s, n)), range(lo, hi + 1)):
            if bad:
                nbad += 1
                print(seed, "; ".join("%s %s" % b for b in bad)[:400], flush=True)
    print("done %d..%d: %d bad" % (lo, hi, nbad), flush=True)
    shutil.rmtree(OUT + "/run", ignore_errors=True)


if __name__ == "__main__":
    main()
