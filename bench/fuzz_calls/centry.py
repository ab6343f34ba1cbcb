#!/usr/bin/python3
"""Call the compiled statistical routines with short vectors and wild counts.

Finds every .C("name", ...) and .Fortran("name", ...) call in the S library
files given (library/stat/*.S by default), then:

1. capture: runs the S transcripts of tests/S/<dir> with .C and .Fortran
   replaced by wrappers that keep the first argument list each routine is
   given (in that run's .Data, as zzcap.<name>);
2. calls each routine so reached with that argument list, changed one
   argument at a time: each vector cut to length 0 and to length 1, each
   integer of length one (a count) made larger than every vector
   (the longest length + 1, and 10^5), negative (-1, -2^31 + 1) and NA;
   the call keeps the library's NAOK and specialsok.

The calls run in batches in child engines (run.py's limits and flags: a
signal, a sanitizer report, an internal error or a time-out flags a batch,
and each suspect call is rerun alone).  Confirmed calls are printed and
kept in $FUZZ_OUT/flagged-centry.txt; routines found in the library but
reached by no transcript are listed at the end.

Usage: centry.py BUILD_DIR [JOBS [REGEX]]   (REGEX limits the routines)
    FUZZ_ASAN=1 /usr/bin/python3 bench/fuzz_calls/centry.py build-asan 4
Environment: CENTRY_LIBS (comma list of library/stat file stems),
CENTRY_TESTS (comma list of tests/S folders), CENTRY_ALL=1 (every routine
the transcripts reach, those the library calls by a name it builds, as
.C(paste("S_", ..., kind, sep = ""), ...), included).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the harness: limits, flags, reruns)

SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIBS = os.environ.get("CENTRY_LIBS", "additive,classic,classic2,classic3,covariance,distributions,"
                      "gam,linalg,models,multivar,optim,robust,robustts,rowsum,smoothing,tree,"
                      "varcomp").split(",")
TESTS = os.environ.get("CENTRY_TESTS", "additive,classic,classic2,covariance,distributions,"
                       "linalg,loess,models,multivar,optim,regress,robust,robustness,robustts,"
                       "smoothing,tree,unconstrained,varcomp,wls,glmx,docs").split(",")
CALL = re.compile(r'\.(C|Fortran)\("([A-Za-z0-9_.]+)"')
# a routine chosen by mode: .Fortran(if(cplx) "zname" else "dname", ...)
CHOICE = re.compile(r'\.(C|Fortran)\(if\([^()]*(?:\([^()]*\))?[^()]*\) "([A-Za-z0-9_.]+)" else "([A-Za-z0-9_.]+)"')
MAXLEN = 200000   # argument lists longer than this in all are not kept

WRAP = r'''
.C <- function(NAME, ..., NAOK = F, specialsok = F, COPY = NULL, CLASSES = NULL) {
  zzkeep(NAME, list(...), NAOK, specialsok, "C")
  .Internal(.C(NAME, ..., NAOK, specialsok, COPY, CLASSES), "S_interface", T, 2)
}
.Fortran <- function(NAME, ..., NAOK = F, specialsok = F, COPY = NULL, CLASSES = NULL) {
  zzkeep(NAME, list(...), NAOK, specialsok, "Fortran")
  .Internal(.Fortran(NAME, ..., NAOK, specialsok, COPY, CLASSES), "S_interface", T, 1)
}
zzkeep <- function(NAME, a, NAOK, specialsok, lang) {
  nm <- paste("zzcap", NAME, sep = ".")
  if(exists(nm, where = 1)) return(invisible())
  tot <- 0
  for(x in a) tot <- tot + length(x)
  if(tot <= %d) assign(nm, list(args = a, NAOK = NAOK, specialsok = specialsok, lang = lang), where = 1)
  invisible()
}
''' % MAXLEN


def routines():
    res = {}
    for stem in LIBS:
        path = os.path.join(SRC, "library", "stat", stem + ".S")
        with open(path, errors="replace") as f:
            text = f.read()
        for lang, name in CALL.findall(text):
            res.setdefault(name, (lang, stem))
        for lang, a, b in CHOICE.findall(text):
            res.setdefault(a, (lang, stem))
            res.setdefault(b, (lang, stem))
    return res


def capture_one(build, folder, datas):
    """Runs every transcript of tests/S/folder after the wrappers, each in a
    work folder of its own; returns the .Data folders it filled."""
    tdir = os.path.join(SRC, "tests", "S", folder)
    if not os.path.isdir(tdir):
        return []
    made = []
    for t in sorted(os.listdir(tdir)):
        if not t.endswith(".S"):
            continue
        d = tempfile.mkdtemp(prefix="cap", dir=datas)
        os.mkdir(d + "/.Data")
        with open(os.path.join(tdir, t), errors="replace") as f:
            text = WRAP + f.read() + "\nq()\n"
        env = dict(os.environ, SHOME=build + "/shome", HOME=d, VOREL_TEST_DIR=tdir,
                   ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1")
        try:
            subprocess.run([build + "/Vorel"], input=text.encode(), cwd=d, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=300, start_new_session=True)
        except subprocess.TimeoutExpired:
            pass
        made.append(d)
    return made


def captured(datas):
    """name -> the .Data folder holding its argument list (the first found)."""
    res = {}
    for d in sorted(os.listdir(datas)):
        dd = os.path.join(datas, d, ".Data")
        if not os.path.isdir(dd):
            continue
        for f in os.listdir(dd):
            if f.startswith("zzcap."):
                res.setdefault(f[len("zzcap."):], dd)
    return res


def engine(build, data, text, timeout=run.TIMEOUT):
    """run.engine with a copy of a captured .Data as the working data."""
    return run.engine(build, text, timeout, data=data)


def prelude(name):
    # The wrappers are left out: the calls go straight to the interface.
    return ('rm(.C, .Fortran, zzkeep)\nzzc <- get("zzcap.%s")\nzz <- zzc$args\n' % name)


def shape(build, data, name):
    """(mode, length, value of a length-one integer) of each argument, the
    flags and the interface of the captured call."""
    out, _ = engine(build, data, prelude(name) +
                    'for(x in zz) cat("@@", if(is.integer(x)) "integer" else mode(x), length(x), '
                    'if(is.integer(x) && length(x) == 1) x else 0, "\\n")\n'
                    'cat("@@flags", zzc$NAOK, zzc$specialsok, "\\n")\n'
                    'cat("@@lang", zzc$lang, "\\n")\n', 60)
    args, flags, lang = [], ("F", "F"), "C"
    for line in out.splitlines():
        p = line.split()
        if len(p) == 4 and p[0] == "@@":
            args.append((p[1], int(p[2]), p[3]))
        elif len(p) == 3 and p[0] == "@@flags":
            flags = (p[1], p[2])
        elif len(p) == 2 and p[0] == "@@lang":
            lang = p[1]
    return args, flags, lang


def mutations(name, lang, args, flags):
    n = len(args)
    big = max([a[1] for a in args] + [0]) + 1
    tail = ", NAOK = %s, specialsok = %s" % flags

    def call(i, repl):
        parts = ['"%s"' % name] + ["zz[[%d]]" % (j + 1) if j != i else repl for j in range(n)]
        return "invisible(.%s(%s%s))" % (lang, ", ".join(parts), tail)

    cs = [call(-1, "")]
    for i, (mode, length, _) in enumerate(args):
        if mode in ("list", "NULL", "function"):
            continue
        if length >= 1:
            cs.append(call(i, "zz[[%d]][0]" % (i + 1)))
        if length >= 2:
            cs.append(call(i, "zz[[%d]][1]" % (i + 1)))
    for i, (mode, length, _) in enumerate(args):
        if mode == "integer" and length == 1:
            for v in (big, 100000, -1, -2147483647, "NA"):
                cs.append(call(i, "as.integer(%s)" % v))
    return sorted(set(cs), key=cs.index)


def one(build, item):
    name, lang, data = item
    args, flags, lang0 = shape(build, data, name)
    lang = lang or lang0
    if not args:
        return [(name, "<argument list not read>", 0, "")]
    cs = mutations(name, lang, args, flags)
    found = []
    # A batch ends at the first call that kills the engine: the calls after
    # it are run again in a batch of their own.
    k = 0
    while k < len(cs):
        chunk = cs[k:k + run.CHUNK]
        text = prelude(name) + "".join('cat("@@%d\\n")\n%s\n' % (i, c) for i, c in enumerate(chunk))
        out, rc = engine(build, data, text + 'cat("@@end\\n")\n')
        k += len(chunk)
        if not (run.FLAG.search(out) or rc != 0 or "@@end" not in out):
            continue
        if "@@end" not in out:
            started = [int(m) for m in re.findall(r"^@@(\d+)$", out, re.M)]
            if started:
                k = k - len(chunk) + started[-1] + 1
        for c in run.suspects(out, chunk):
            o, r = engine(build, data, prelude(name) + c + '\ncat("@@end\\n")\n')
            if run.FLAG.search(o) or r != 0 or "@@end" not in o:
                found.append((name, c, r, run.excerpt(o)))
    return found


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    pat = re.compile(sys.argv[3]) if len(sys.argv) > 3 else None
    rs = {n: v for n, v in routines().items() if pat is None or pat.search(n)}
    datas = os.path.join(run.OUT, "capture")
    shutil.rmtree(datas, ignore_errors=True)
    os.makedirs(datas)
    try:
        with ThreadPoolExecutor(jobs) as ex:
            list(ex.map(lambda f: capture_one(build, f, datas), TESTS))
        got = captured(datas)
        items = [(n, rs[n][0], got[n]) for n in rs if n in got]
        if os.environ.get("CENTRY_ALL", "") not in ("", "0"):
            for n in sorted(got):
                if n not in rs and (pat is None or pat.search(n)):
                    items.append((n, None, got[n]))
        print("%d routines in the library files, %d reached by the transcripts" % (len(rs), len(items)),
              flush=True)
        run.run_flagged(run.OUT + "/flagged-centry.txt", jobs, lambda it: one(build, it), items)
        missing = sorted(n for n in rs if n not in got)
        if missing:
            print("not reached (%d): %s" % (len(missing), " ".join(missing)))
    finally:
        shutil.rmtree(datas, ignore_errors=True)
        shutil.rmtree(run.OUT + "/run", ignore_errors=True)


if __name__ == "__main__":
    main()
