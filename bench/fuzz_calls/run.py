#!/usr/bin/python3
"""Call every function of the S library with mistyped arguments.

Each function gets a batch of calls with awkward arguments (a character
where a number goes, NULL, a list, a function, NA, negative and huge counts,
a zero-length vector, a matrix, no argument, an unknown argument name, too
many arguments) in a child engine of its own: a scratch directory with its
own .Data, `ulimit -v` of 4 GB, a time limit a batch.  Every call is a
top-level expression, so an error ends that call alone and the session goes
on.  A batch is flagged when the engine dies on a signal, prints an internal
error, a storage botch, a sanitizer report or a memory exhaustion, or runs
out of time; each call of a flagged batch is then rerun alone, and the
calls that fail alone are written to $FUZZ_OUT/flagged.txt.

Usage: run.py BUILD_DIR [JOBS [REGEX]]   (REGEX limits the functions tried)
With FUZZ_ASAN=1 BUILD_DIR is an address-checked build (no `ulimit -v`;
the sanitizer's allocation limit instead, and 30 s a batch).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

OUT = os.environ.get("FUZZ_OUT", "/tmp/fuzz_calls")
ASAN = os.environ.get("FUZZ_ASAN", "") not in ("", "0")
TIMEOUT = float(os.environ.get("FUZZ_TIMEOUT", "30" if ASAN else "10"))
VMEM_KB = 4 * 1024 * 1024
# FUZZ_DEVICE=postscript or pdf.graph: the plotting functions, par() and the
# colour functions, each batch drawing on that device into a scratch file that
# the format's own tool then opens (gs, qpdf); a file it rejects flags the batch.
DEVICE = os.environ.get("FUZZ_DEVICE", "")
EXT = {"postscript": "ps", "pdf.graph": "pdf"}.get(DEVICE, "")
GRAPHICS = ["plot", "lines", "points", "polygon", "segments", "arrows", "rect", "symbols", "image",
            "contour", "persp", "barplot", "boxplot", "pie", "matplot", "legend", "axis", "abline",
            "title", "text", "mtext", "rgb", "hsv", "gray", "palette", "colors", "par", "hist",
            "postscript", "pdf.graph", "dev.off", "frame", "box", "stars", "dotchart"]
PARS = ["mfrow", "mfcol", "mar", "mai", "oma", "cex", "lwd", "lty", "pch", "col", "usr", "fin", "pin",
        "plt", "fig", "las", "font", "adj", "srt", "xpd", "mgp", "tck", "xaxt", "yaxs", "ps", "crt"]
# Device openings get their sizes and file fuzzed by name only: a bad
# positional second argument would be taken as a command to run.
OPENERS = {"postscript": ["file", "width", "height", "pointsize", "horizontal", "region", "rasters",
                          "font", "fonts", "colors"],
           "pdf.graph": ["file", "width", "height", "pointsize", "font", "region", "paper", "colors",
                         "background"]}
FILES = ['"/"', '"/proc/nonexistent/x.ps"', '"/dev/full"', '"."', '"no/such/dir/x"']

# Functions that open windows or devices, start programs, quit, sleep, run
# shell commands, remove files or wait for input.
SKIP = re.compile(r"""^(q|quit|exit|sleep|system|unix|shell|dos|browser|debugger|
  readline|readline.*|menu|locator|identify|prompt|scan|readLines|
  rm|remove|unlink|file.remove|unlink.*|.*\.remove|rmdir|
  x11|X11|motif|openlook|win.*|java.*|.*[Dd]ev.*|postscript|pdf.*|printer|
  graphics.*|graphsheet|help|help.start|example|demo|edit|fix|vi|emacs|ed|
  source|sink|restore|dump|data.restore|attach|detach|assign|options|
  on.exit|Recall|UseMethod|NextMethod|stop|warning|trace|untrace|
  setwd|Sys.*|.*\.Call|.C|.Fortran|.Internal|dyn.load.*|interrupt|
  repeat|while|for|function|Quote|.*[Ss]ignal.*|kill|fork|pipe|
  lineed|.*[Cc]onnection.*|fifo|socket.*|url.*|tek.*|pic|inspect|.dbg.*|
  Debug.*|readRaw|sjava.*)$""", re.X)

BAD = ['"a"', 'NULL', 'list(1, "b")', 'sum', 'NA', '-1', '1e10', '2^31', 'Inf', 'NaN',
       'numeric(0)', 'character(0)', 'matrix(1:6, 2)', '-2^31', '1e300', 'T',
       'list()', 'c(NA, 1)', 'complex(real = 1, imaginary = 1)', '0', '-1e10', '2^63',
       '""', 'quote(x)', 'function(x) x', 'c(a = 1, b = 2)', 'factor(c("u", "v"))',
       'array(1:24, c(2, 3, 4))', 'list(a = 1, b = list(2))', '-0.5', '1e-300']
GOODS = ['1:3', 'matrix(c(1.5, 2, 4, 8, 9, 3, 1, 7, 2, 5), 5)']
GOOD = GOODS[0]
CHUNK = 120
FLAG = re.compile(r"Terminating|Signal:|nternal error|nternal problem|[Bb]otch|"
                  r"Unable to obtain requested dynamic memory|AddressSanitizer|"
                  r"runtime error:|LeakSanitizer|Segmentation|Aborted|core dumped|"
                  r"terminate called|std::|Assertion|Unrecoverable")


def engine(build, text, timeout=TIMEOUT, data=None):
    """Runs text through a fresh engine; data, when given, is a .Data folder
    whose copy is the working data (else an empty one)."""
    os.makedirs(OUT + "/run", exist_ok=True)
    d = tempfile.mkdtemp(prefix="r", dir=OUT + "/run")
    if data:
        shutil.copytree(data, d + "/.Data")
    else:
        os.mkdir(d + "/.Data")
    env = dict(os.environ, SHOME=build + "/shome", HOME=d,
               ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=%d:"
               "hard_rss_limit_mb=%d" % (VMEM_KB // 1024, VMEM_KB // 1024))
    # The address-checked build reserves far more address space than any
    # limit of `ulimit -v`: its allocator's limits stand in for it (a single
    # allocation, and the whole process's resident memory, so that many
    # allocations each under the first cannot take the machine's memory).
    limit = "" if ASAN else "ulimit -v %d; " % VMEM_KB
    cmd = ["bash", "-c", limit + "exec %s/Vorel" % build]
    try:
        p = subprocess.run(cmd, input=text.encode(), cwd=d, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=timeout, start_new_session=True)
        out, rc = p.stdout.decode(errors="replace"), p.returncode
    except subprocess.TimeoutExpired as e:
        out, rc = (e.stdout or b"").decode(errors="replace") + "\n<<TIMEOUT>>", -999
    shutil.rmtree(d, ignore_errors=True)
    return out, rc


def functions(build):
    prog = ('for(k in seq(along = search())) for(n in objects(where = k)) '
            'if(is.function(get(n, where = k))) '
            'cat(n, "\\t", paste(names(get(n, where = k)), collapse = "\\t"), "\\n", sep = "")\n')
    out, _ = engine(build, prog, 60)
    res = {}
    for line in out.splitlines():
        parts = line.split("\t")
        if parts[0] and parts[0] not in res:
            res[parts[0]] = [a for a in parts[1:-1] if a and a != "..."]
    return res


def quoted(name):
    return name if re.match(r"^[A-Za-z.][A-Za-z0-9._]*$", name) else "`%s`" % name


def calls(name, formals):
    f = quoted(name)
    if DEVICE and name == "par":
        return ["par(%s = %s)" % (a, v) for a in PARS for v in BAD] + \
               ["plot(1:3, %s = %s)" % (a, v) for a in PARS for v in BAD]
    if DEVICE and name in OPENERS:
        return ["%s(%s = %s)" % (f, a, v) for a in OPENERS[name] for v in BAD + FILES
                if a == "file" or v not in FILES] + ["%s()" % f]
    cs = [f + "()", f + "(zz.unknown = 1)", f + "(" + ", ".join(["1"] * 12) + ")"]
    for v in BAD:
        cs.append("%s(%s)" % (f, v))
        cs.append("%s(%s, %s)" % (f, GOOD, v))
        cs.append("%s(%s, %s)" % (f, v, v))
        cs.append("%s(%s, %s)" % (f, v, GOODS[1]))
        cs.append("%s(%s, %s, %s)" % (f, GOODS[1], GOOD, v))
    for a in formals[:10]:
        for v in BAD:
            cs.append("%s(%s = %s)" % (f, quoted(a), v))
            for g in GOODS:
                cs.append("%s(%s, %s = %s)" % (f, g, quoted(a), v))
    return sorted(set(cs), key=cs.index)


def opened(text):
    """The text drawing on the scratch device, and a check of its file."""
    if not DEVICE:
        return text
    return ('%s(file = "fz.%s")\nplot(1:3)\n' % (DEVICE, EXT) + text +
            'while(dev.cur() > 1) dev.off()\n'
            'invisible(system("%s fz.%s >/dev/null 2>&1 || echo Unrecoverable: the file was rejected"))\n'
            % (TOOL[EXT], EXT))


TOOL = {"ps": "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage", "pdf": "qpdf --check"}


def batch(build, name, cs):
    text = "".join('cat("@@%d\\n")\n%s\n' % (i, c) for i, c in enumerate(cs))
    text = opened(text + 'cat("@@end\\n")\n')
    out, rc = engine(build, text)
    bad = bool(FLAG.search(out)) or rc != 0 or "@@end" not in out
    return out, rc, bad


def suspects(out, cs):
    """The calls whose output (or the last call started) shows the fault."""
    found = set()
    cur = None
    for line in out.splitlines():
        m = re.match(r"^@@(\d+)$", line)
        if m:
            cur = int(m.group(1))
        elif FLAG.search(line) and cur is not None:
            found.add(cur)
    if "@@end" not in out and cur is not None:
        found.add(cur)
    return [cs[i] for i in sorted(found)] or cs


def excerpt(out):
    """The first flagged line and what follows it (a sanitizer's stack), or
    the end of the output."""
    lines = out.splitlines()
    for i, l in enumerate(lines):
        if FLAG.search(l):
            return "\n".join(lines[i:i + 14])
    return out[-600:]


def one(build, name, formals):
    allcs = calls(name, formals)
    found = []
    for k in range(0, len(allcs), CHUNK):
        cs = allcs[k:k + CHUNK]
        out, rc, bad = batch(build, name, cs)
        if bad:
            found.extend(confirm(build, name, cs, out, rc))
    return found


def confirm(build, name, cs, out, rc):
    res = []
    for c in suspects(out, cs):
        o, r = engine(build, opened(c + '\ncat("@@end\\n")\n'))
        if FLAG.search(o) or r != 0 or "@@end" not in o:
            res.append((name, c, r, excerpt(o)))
    if not res:
        res.append(pair(build, name, cs, out, rc))
    return res


def pair(build, name, cs, out, rc):
    """A fault that shows only after earlier calls of the batch: the first
    earlier call that, run before the suspect, brings it back."""
    for s in suspects(out, cs)[:3]:
        for p in cs[:cs.index(s)]:
            o, r = engine(build, opened(p + "\n" + s + '\ncat("@@end\\n")\n'))
            if FLAG.search(o) or r != 0 or "@@end" not in o:
                return (name, p + " ; " + s, r, excerpt(o))
    return (name, "<batch only>", rc, excerpt(out))


def run_flagged(path, jobs, work, items):
    """Runs work(item) for each item on jobs threads; each confirmed call it
    returns (name, call, status, output) is printed and logged to path."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as log, ThreadPoolExecutor(jobs) as ex:
        for res in ex.map(work, items):
            for name, c, rc, o in res:
                print("FLAG %s  rc=%s  %s" % (name, rc, c), flush=True)
                log.write("=== %s  rc=%s\n%s\n%s\n" % (name, rc, c, o))
                log.flush()


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    pat = re.compile(sys.argv[3]) if len(sys.argv) > 3 else None
    fs = functions(build)
    names = [n for n in fs if (n in GRAPHICS if DEVICE else not SKIP.match(n))
             and (pat is None or pat.search(n))]
    print("%d functions, %d tried" % (len(fs), len(names)), flush=True)
    run_flagged(OUT + "/flagged.txt", jobs, lambda n: one(build, n, fs[n]), names)


if __name__ == "__main__":
    main()
