#!/usr/bin/python3
"""Run generated programs normally and with the checking option, compare.

`options(check = 1)` turns every fast path of the evaluator off (compiled
scalar code, quick calls, caches), so both runs must print the same, apart
from the warnings the checking itself adds.  An error switches the option
off again, hence it is set before every top-level line.

Usage: run.py BUILD_DIR FIRST_SEED LAST_SEED [JOBS [SNIPPETS]]
Programs that differ, fail, time out or draw a sanitizer report are kept as
bad_SEED.{S,n,c} in $FUZZ_OUT (default /tmp/fuzz_eval).  FUZZ_KINDS is
passed to gen.py as its snippet kinds ("lang" for the calls, control flow,
structure replacements and round trips); FUZZ_SDEBUG=1 adds a third run
with the internal checks on (S_DEBUG), kept as bad_SEED.d; FUZZ_EVAL=1 runs
each line as invisible({ line }) and as invisible(eval(quote({ line }))) and
compares those two (bad_SEED.i and bad_SEED.e).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.environ.get("FUZZ_OUT", "/tmp/fuzz_eval")


def run(prog, check, build, timeout=60, extra_env=None):
    os.makedirs(OUT + "/run", exist_ok=True)
    d = tempfile.mkdtemp(prefix="r", dir=OUT + "/run")
    os.mkdir(d + "/.Data")
    if check:
        prog = "".join("options(check = 1)\n" + l + "\n" for l in prog.rstrip("\n").split("\n"))
    env = dict(os.environ, SHOME=build + "/shome", ASAN_OPTIONS="detect_leaks=0", **(extra_env or {}))
    try:
        p = subprocess.run([build + "/Vorel"], input=prog.encode(), cwd=d, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        out, err, rc = p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace"), p.returncode
    except subprocess.TimeoutExpired as e:
        out, err, rc = (e.stdout or b"").decode(errors="replace") + "\n<<TIMEOUT>>", \
            (e.stderr or b"").decode(errors="replace"), -999
    # Values go to standard output, warnings and errors to standard error;
    # the two are compared each on its own (their interleaving in one pipe
    # depends on when each is flushed).
    out = out + "\n" + SEP + "\n" + err
    shutil.rmtree(d, ignore_errors=True)
    return out, rc


SEP = "=== standard error ==="


def checking_only(line):
    """A diagnostic that only the checking run prints: its own reports on
    reference counts and frames of the values it inspects."""
    return ("set_precious" in line or "find header to free" in line or
            "object (check_obj)" in line)


def filt(out):
    """Drop what only the checking run prints.  A block of warnings becomes
    the set of its distinct messages: the checking run's own warnings take
    places among the 50 a block keeps."""
    res = []
    block = None
    count = [0]

    def flush():
        if count[0] >= 50:
            res.append("W:*")   # a full block: the checking run's warnings may have crowded some out
        res.extend("W: " + w for w in sorted(block) if not checking_only(w))

    for l in out.split("\n"):
        l = l.replace(" (check option turned off)", "")
        if l.startswith("Warning messages:"):
            if block is not None:
                flush()
            block = set()
            count[0] = 0
            continue
        if block is not None and (l.startswith("  ") or re.match(r"^\d+: ", l)):
            block.add(re.sub(r"^(\d+: |  )", "", l))
            count[0] += 1
            continue
        if block is not None:
            flush()
            block = None
        if checking_only(l):
            continue
        if re.match(r"^Problem( in .*)?: *$", l):   # the checking run's echo after a nesting error
            continue
        res.append(l)
    if block is not None:
        flush()
    return "\n".join(res)


def same(a, b):
    """Filtered outputs a and b agree; where a block of warnings was full,
    warnings are left out of the comparison."""
    fa, fb = filt(a), filt(b)
    if fa == fb:
        return True
    if "W:*" not in fa and "W:*" not in fb:
        return False
    strip = lambda t: "\n".join(l for l in t.split("\n") if not l.startswith("W:"))
    return strip(fa) == strip(fb)


SUSPECT = re.compile(r"(?i)internal error|segmentation|abort|corrupt|AddressSanitizer|runtime error:|"
                     r"Failed to move header|apparent reference|non-local object reference|<<TIMEOUT>>")


def one(build, seed, n):
    kinds = os.environ.get("FUZZ_KINDS")
    prog = subprocess.run(["/usr/bin/python3", HERE + "/gen.py", str(seed), str(n)] + ([kinds] if kinds else []),
                          stdout=subprocess.PIPE).stdout.decode()
    a, ra = run(prog, False, build)
    b, rb = run(prog, True, build)
    runs = [(a, ra, "n"), (b, rb, "c")]
    if os.environ.get("FUZZ_SDEBUG"):
        runs.append(run(prog, False, build, extra_env={"S_DEBUG": "1"}) + ("d",))
    pairs = [(a, o, tag) for o, r, tag in runs[1:]]
    if os.environ.get("FUZZ_EVAL"):
        # eval shows the value of an assignment, so both runs print only
        # what the lines print themselves: each line a block under invisible,
        # plain and through eval(quote(...))
        lines = prog.rstrip("\n").split("\n")
        i, ri = run("".join("invisible({ %s })\n" % l for l in lines), False, build)
        e, re_ = run("".join("invisible(eval(quote({ %s })))\n" % l for l in lines), False, build)
        # (eval nests a few evaluations deeper: a recursion at the edge of
        # the limit meets it through eval alone, and what the rest of that
        # line prints differs; such a program is not compared)
        if ("nested beyond limit" in i) == ("nested beyond limit" in e):
            pairs.append((i, e, "e"))
        # A line of several statements is one block here, so an error part
        # way skips the statements after it, which the plain run goes on
        # with: these two runs are judged only against each other.
        if ri != re_:
            pairs.append(("rc %d" % ri, "rc %d" % re_, "e_rc"))
        mi, me = SUSPECT.search(i), SUSPECT.search(e)
        if (mi or me) and not (mi and me and mi.group(0) == me.group(0) == "<<TIMEOUT>>"):
            for m, tag in ((mi, "i"), (me, "e")):
                if m:
                    pairs.append(("", "suspect_%s:%s" % (tag, m.group(0)), "e_suspect"))
        extra = [(i, ri, "i"), (e, re_, "e")]
    else:
        extra = []
    bad = []
    for x, o, tag in pairs:
        if not same(x, o):
            bad.append("diff" if tag == "c" else (o if tag == "e_suspect" else "diff_" + tag))
    for o, r, tag in runs:
        if r != 0:
            bad.append("rc_%s=%d" % (tag, r))
        m = SUSPECT.search(o)
        if m:
            bad.append("suspect_%s:%s" % (tag, m.group(0)))
    runs += extra
    if bad:
        open("%s/bad_%d.S" % (OUT, seed), "w").write(prog)
        for o, r, tag in runs:
            open("%s/bad_%d.%s" % (OUT, seed, tag), "w").write(o)
    return seed, bad


if __name__ == "__main__":
    build = os.path.abspath(sys.argv[1])
    lo, hi = int(sys.argv[2]), int(sys.argv[3])
    nj = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    n = int(sys.argv[5]) if len(sys.argv) > 5 else 25
    os.makedirs(OUT, exist_ok=True)
    nbad = 0
    with ThreadPoolExecutor(nj) as ex:
        for seed, bad in ex.map(lambda s: one(build, s, n), range(lo, hi)):
            if bad:
                nbad += 1
                print(seed, bad, flush=True)
    print("done %d..%d: %d bad" % (lo, hi, nbad), flush=True)
