#!/usr/bin/python3
"""Call every S function of the library the way a user mistypes it.

For each function of the built library (objects() of every database on the
search list) a working call is found first: the calls of the function in the
S transcripts under tests/S, then a few plain ones (f(x), f(x, y), f(m),
f(s)), each run after a prelude that defines x, y (20 numbers), m (a 20 by 3
matrix), s (texts) and df (a data frame); the first that runs without an
error is the base.  Then, in turn:

- no arguments;
- each formal given NULL, NA, character(0), numeric(0), "a", -1, 0, 1e10,
  Inf, NaN, a list, a function and a vector of 10^6 numbers, by name, alone
  and in place of its value in the base call (a positional argument of the
  base is replaced, else the named one is added);
- each formal's name misspelt (a letter changed, two letters swapped, the
  name in capitals), given the value of the base call or 1;
- one argument too many (the base call and one more, and as many ones as
  the function has formals and one);
- each formal given the second set of kinds (VALUES2: factors, data frames,
  matrices with dimnames or no rows, complex, logical, a missing and a very
  long string, the ends of the integers, -Inf, -0, a subnormal number, a
  fraction, named vectors, nested lists and lists with NULL components, an
  expression, a call), alone and in the base call, and each formal given
  twice by name;
- each formal given the third set of kinds (VALUES3: a timeDate and a
  timeSpan, an ordered factor and one with unused levels, a data frame with
  factor and NA columns and duplicated row names, matrices of texts and of
  logicals, a 3-way array, 1 x 1 and 10^4 x 2 matrices, a function where data
  go and "sum" or 1 where a function goes, formulas, a gam fit, vectors all
  NA, all equal, sorted and reverse-sorted (10^4), a vector of one, values of
  old-style classes whose print, `[` and `length<-` methods fail, 2^53, 1e300
  and "10" for counts), alone and in the base call.  FUZZ_SET=first, second
  or third runs one set only.

Each batch of calls runs in a fresh engine in a scratch directory (its own
.Data, HOME and TMPDIR there, a PostScript file there as the current device),
with a time limit.  Every call's output is classified:

  (a) crash: the engine dies, a signal, a sanitizer report, an internal error
      or storage botch;
  (m) memory: the call asks for more than an engine's 2 GB, refused with the
      engine's error or ending at the address-checked build's memory limit
      (listed apart, memory.txt);
  (b) hang: the call runs past the limit (10 s; 30 s under the address-checked
      build) with small inputs; the 10^6 vector calls run in batches of their
      own and a time-out there is listed as "slow" instead;
  (c) an error that does not name the user's call: "Problem in g(...)" where
      g is neither the function called nor one of its methods (f.default...),
      e.g. a .C call or a helper with the function's internal variables.

(a) and (b) calls are rerun alone to confirm them.  Results go to $FUZZ_OUT
(default /tmp/fuzz_sfuns): crash.txt, hang.txt, slow.txt, memory.txt,
foreign.txt (the (c) messages, one line per distinct message of a function)
and base.txt (the base call found for each function).

Usage: run.py BUILD_DIR [JOBS [REGEX]]    (REGEX limits the functions tried)
FUZZ_ASAN=1 when BUILD_DIR is an address-checked build; FUZZ_SET=first,
second or third for one set of kinds.
"""
import glob
import importlib.util
import os
import re
import shutil
import sys
from concurrent.futures import ThreadPoolExecutor, as_completed

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(os.path.dirname(HERE))
# The child-engine harness of fuzz_calls (loaded by its path: it is also
# named run.py).
_spec = importlib.util.spec_from_file_location("fuzz_calls_run", os.path.join(SRC, "bench", "fuzz_calls", "run.py"))
fc = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fc)

OUT = os.environ.get("FUZZ_OUT", "/tmp/fuzz_sfuns")
ASAN = os.environ.get("FUZZ_ASAN", "") not in ("", "0")
LIMIT = float(os.environ.get("FUZZ_TIMEOUT", "30" if ASAN else "10"))
CHUNK = 150

# Functions skipped: they wait for input (readline, scan, parse, menu, locator,
# the debugger's prompt, readLines of the terminal), open windows or start
# programs (motif, X11, java, printer, process.*, pipe, system), quit or
# restart (q, quit, restart), sleep, or write or remove files named by the
# caller outside the scratch folder (rm, remove, unlink, sink, dump...),
# change the session for the later calls of a batch (options, attach,
# detach, assign, setwd, the class and method tables, the monitors), or are
# the language's own control forms and operators (fuzz_calls/ops.py).
SKIP = re.compile(r"""^(q|quit|restart|exit|sleep|system|unix|shell|browser|debugger|
  readline|menu|locator|identify|prompt|scan|parse|readLines|readRaw|readBin|readChar|
  inputWaiting|pushBack|docInput|clipboard|stdin|brush|spin|rdpen|query|
  rm|remove|unlink|file.remove|rmdir|free|data.restore|restore|
  motif|x11|X11|java.*|sjava.*|send.results.to.java|printer|printgraph|process\..*|pipe|fifo|
  graphicsPipe|graphics\..*|.*[Dd]ev\..*|dev\..*|tek40.*|hpgl|laserjet.file|vu|pic|display|
  help|example|demo|edit|fix|vi|source|sink|dump|data.dump|attach|detach|assign|options|
  on.exit|Recall|UseMethod|NextMethod|standardGeneric|stop|warning|trace|untrace|
  setwd|setenv|Sys.*|\.C|\.Fortran|\.Call|\.Internal|dyn.load|dyn.unload|interrupt|
  set.monitor|reset.monitor|drop.monitor|sub.event.monitor|profile.start|profile.stop|
  setClass|setMethod|setGeneric|setAs|setInterface|setGroupsList|removeClass|removeMethod|
  removeGeneric|unsetClass|synchronize|synchronizeData|database\..*|clear.frame|new.frame|
  Debug.*|\.dbg\..*|inspect|handle\..*|dqk\..*|\.dqk\..*|switch|missing|nargs|substitute|
  quote|function|invisible|use.legacy.graphics|graphicsmode|textmode|\.System|\.Hook|
  \.Signalled|\.Menu|\.Eject|\.Flush|\.Clear|\.Redraw|\.Printgraph|\.Brush|\.Spin)$""", re.X)

VALUES1 = ['NULL', 'NA', 'character(0)', 'numeric(0)', '"a"', '-1', '0', '1e10', 'Inf', 'NaN',
           'list(1, "b")', 'function(x) x', 'zz.big']
# The kinds the first set leaves out: factors (one with an NA level), data
# frames (with no rows, with a character column), a matrix with dimnames, 0 x 0
# and 0 x 3 matrices, a complex number, the logical constants, a missing string
# (the engine's NA of character mode) and a 10^5-character one, the ends of
# the integers, -Inf, -0.0 (0 alone is an integer), a subnormal
# number, a fraction where a count goes, vectors with names (one of them NA),
# nested lists and lists with NULL components, an expression and a call.
VALUES2 = ['zz.fac', 'zz.facna', 'zz.df', 'zz.df0', 'zz.dfc', 'zz.mdn', 'zz.m00', 'zz.m03',
           '1+2i', 'TRUE', 'FALSE', 'as.character(NA)', 'zz.long', 'as.integer(2147483647)',
           '-as.integer(2147483647)', '-Inf', '-0.0', '1e-320', '0.5', 'zz.nm', 'zz.nmna',
           'zz.nest', 'zz.lnull', 'zz.expr', 'zz.call']
# The kinds users hand functions that neither set has: dates and times (a
# timeDate with a missing element, a timeSpan), an ordered factor and one with
# unused levels, a data frame with factor and NA columns and duplicated row
# names, a matrix of texts, a logical matrix, a 3-way array, 1 x 1 and
# 10^4 x 2 matrices; a function where data go and data or a function's name
# where a function goes; formulas (one with an offset of a variable that does
# not exist); a model fit (gam, the library's fitter of y ~ x); all missing,
# all equal, sorted and reverse-sorted 10^4 vectors (the worst cases of sorts
# and searches) and a vector of one;
# a value of an old-style class whose print method fails and one whose
# `[` and `length<-` methods fail; counts beyond any integer as doubles
# (2^53, 1e300) and as text.
VALUES3 = ['zz.td', 'zz.tspan', 'zz.ord', 'zz.facu', 'zz.dff', 'zz.mch', 'zz.mlg', 'zz.a3',
           'zz.m11', 'zz.m2', 'sum', '"sum"', '1', 'y ~ x', '~ .', 'y ~ x + offset(z)', 'zz.fit',
           'zz.allna', 'zz.eq', 'zz.up', 'zz.down', '4.5', 'zz.bprint', 'zz.bsub',
           '2^53', '1e300', '"10"']
SET = os.environ.get("FUZZ_SET", "all")
VALUES = {"first": VALUES1, "second": VALUES2, "third": VALUES3}.get(SET, VALUES1 + VALUES2 + VALUES3)
BIG = 'zz.big'
PRELUDE = ('zz.big <- seq(0.5, by = 1, length = 1000000)\n'
           'x <- c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5.0, 9.9, 7.3, 0.6, '
           '3.8, 2.2, 6.6, 1.1, 5.7, 4.9, 8.8, 7.7, 0.9, 9.1)\n'
           'y <- c(2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2, '
           '2.5, 1.0, 4.1, 0.8, 3.3, 3.0, 5.6, 4.9, 0.1, 6.0)\n'
           'm <- matrix(c(x, y, x * y - 3), 20, 3)\n'
           's <- c("alpha", "beta", "gamma", "beta", "delta")\n'
           'df <- data.frame(a = x, b = y)\n'
           'zz.fac <- factor(c("lo", "hi", "lo", "mid", "hi", "lo"))\n'
           'zz.facna <- factor(c("lo", NA, "hi", "lo"))\n'
           'zz.df <- data.frame(a = x, b = y)\n'
           'zz.df0 <- zz.df[0, ]\n'
           'zz.dfc <- data.frame(a = x[1:5], b = s)\n'
           'zz.mdn <- matrix(c(x, y), 20, 2, dimnames = list(paste("r", 1:20, sep = ""), c("A", "B")))\n'
           'zz.m00 <- matrix(numeric(0), 0, 0)\n'
           'zz.m03 <- matrix(numeric(0), 0, 3)\n'
           'zz.long <- paste(rep("a", 100000), collapse = "")\n'
           'zz.nm <- c(a = 1.5, b = 2.5, c = 3.5)\n'
           'zz.nmna <- c(1.5, 2.5, 3.5); names(zz.nmna) <- c("a", NA, "c")\n'
           'zz.nest <- list(a = list(b = list(1, "c"), d = 2:3), e = "f")\n'
           'zz.lnull <- list(a = NULL, b = 1, NULL)\n'
           'zz.expr <- parse(text = "x + 1; y")\n'
           'zz.call <- quote(g(x, 2))\n'
           'zz.td <- new("timeDate", .Data = list(as.integer(c(3653, 14000, NA)), as.integer(c(1000, 43200000, NA))))\n'
           'zz.tspan <- new("timeSpan", .Data = list(as.integer(c(2, 0, -1)), as.integer(c(5000, 3600000, -20))))\n'
           'zz.ord <- ordered(c("lo", "hi", "mid", "lo", "hi"), levels = c("lo", "mid", "hi"))\n'
           'zz.facu <- factor(c("a", "b", "a"), levels = c("a", "b", "c", "d"))\n'
           'zz.dff <- data.frame(f = factor(c("u", "v", "u", "w")), n = c(1.5, NA, 3.5, NA))\n'
           'attr(zz.dff, "row.names") <- c("r1", "r1", "r2", "r2")\n'
           'zz.mch <- matrix(c("alpha", "beta", "gamma", "delta", "eps", "zeta"), 3, 2)\n'
           'zz.mlg <- matrix(c(TRUE, FALSE, NA, TRUE, TRUE, FALSE), 3, 2)\n'
           'zz.a3 <- array(as.numeric(1:24), c(2, 3, 4))\n'
           'zz.m11 <- matrix(2.5, 1, 1)\n'
           'zz.m2 <- matrix(c(seq(0.5, by = 1, length = 10000), (1:10000 %% 97) / 7), 10000, 2)\n'
           'zz.fit <- gam(y ~ x)\n'
           'zz.allna <- rep(as.numeric(NA), 20)\n'
           'zz.eq <- rep(2.5, 20)\n'
           'zz.up <- seq(0.5, by = 1, length = 10000)\n'
           'zz.down <- rev(zz.up)\n'
           'print.zzbroken <- function(x, ...) stop("zzbroken cannot be printed")\n'
           'zz.bprint <- structure(c(1.5, 2.5, 3.5), class = "zzbroken")\n'
           '"[.zzbad" <- function(x, ...) stop("zzbad cannot be subscripted")\n'
           '"length<-.zzbad" <- function(x, value) stop("zzbad keeps its length")\n'
           'zz.bsub <- structure(c(1.5, 2.5, 3.5), class = "zzbad")\n'
           'postscript(file = "zz.ps")\n')
# The system's own documented words that read like an internal fault: which.max
# and which.min of a mode they take no order of, the graphics functions given
# nothing to draw, the warning of a connection opened on no description (see
# bench/fuzz_calls/README.md), match of rows whose column is a factor or
# another structure.
KNOWN = re.compile(r"Internal error: cannot handle mode \S+ in \.Internal\(\"S_which_min_max\"\)|"
                   r"internal error: need to have at least one legend|"
                   r"internal error: at least one point is needed|"
                   r"internal error: nbx = 0, need to have at least one bar|"
                   r"internal error: lengths of x and y do not match|"
                   r"internal error: Wrong number of bar names|More legends than bar components|"
                   r"Internal problem in S_pipe: obj->length=0|"
                   r"Internal error in hash_function: Illegal mode \(structure\) in column \d+")
# An allocation refused with the engine's error (and the address-checked
# build's warning of the allocation it failed): the call asked for more than
# the limit of an engine, to be judged by its size (memory.txt).
MEMORY = re.compile(r"==\d+==WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]+ bytes|"
                    r"Unable to obtain requested dynamic memory")
# The methods the prelude defines to fail: their errors are the user's own.
OWN = re.compile(r"^[`\"]?(print\.zzbroken|\[\.zzbad|length<-\.zzbad)")
PLAIN = ['(x)', '(x, y)', '(m)', '(s)', '(1)', '(x, 2)']
ERROR = re.compile(r"^Problem in (.*?)(?:\(|:)")


def engine(build, text, timeout):
    """Runs text in a fresh engine in a scratch directory; (output, status)."""
    return fc.engine(build, text, timeout)


def split_args(text):
    """The top-level arguments of an argument list's inside."""
    args, depth, cur, quote = [], 0, "", None
    i = 0
    while i < len(text):
        c = text[i]
        if quote:
            cur += c
            if c == "\\" and i + 1 < len(text):
                cur += text[i + 1]
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'`":
            quote = c
            cur += c
        elif c in "([{":
            depth += 1
            cur += c
        elif c in ")]}":
            depth -= 1
            cur += c
        elif c == "," and depth == 0:
            args.append(cur.strip())
            cur = ""
        else:
            cur += c
        i += 1
    if cur.strip():
        args.append(cur.strip())
    return args


def harvested(names):
    """Single-line calls of each function in the S transcripts of the tests."""
    found = {n: [] for n in names}
    pat = re.compile(r"^\s*(?:[A-Za-z.][A-Za-z0-9._]*\s*<-\s*)?([A-Za-z.][A-Za-z0-9._]*)\((.*)\)\s*$")
    for path in sorted(glob.glob(os.path.join(SRC, "tests", "S", "*", "*.S"))):
        try:
            lines = open(path, errors="replace").read().splitlines()
        except OSError:
            continue
        for line in lines:
            m = pat.match(line)
            if not m or m.group(1) not in found or len(found[m.group(1)]) >= 8:
                continue
            inner = m.group(2)
            if inner.count("(") != inner.count(")") or "#" in inner or len(inner) > 120:
                continue
            if "(" + inner + ")" not in [("(" + c + ")") for c in found[m.group(1)]]:
                found[m.group(1)].append(inner)
    return found


def base_call(build, name, candidates):
    """The argument list of the first candidate call that runs without error."""
    f = fc.quoted(name)
    cands = candidates + [p[1:-1] for p in PLAIN]
    text = PRELUDE + "".join('cat("@@%d\\n")\nzz.r <- %s(%s)\n' % (i, f, c)
                             for i, c in enumerate(cands)) + 'cat("@@end\\n")\n'
    out, _ = engine(build, text, LIMIT * 2)
    segs = segments(out)
    for i, c in enumerate(cands):
        if i in segs and "Problem" not in segs[i] and not flagged(segs[i]) and (i + 1 in segs or "@@end" in out):
            return c
    return None


def segments(out):
    """The output of each numbered call."""
    segs, cur = {}, None
    for line in out.splitlines():
        m = re.match(r"^@@(\d+)$", line)
        if m:
            cur = int(m.group(1))
            segs[cur] = []
        elif line == "@@end":
            cur = None
        elif cur is not None:
            segs[cur].append(line)
    return {k: "\n".join(v) + "\n" if v else "" for k, v in segs.items()}


def misspelt(a):
    """Three typing slips of an argument name."""
    out = []
    last = a[-1]
    out.append(a[:-1] + ("q" if last != "q" else "z"))
    if len(a) > 2:
        out.append(a[0] + a[2] + a[1] + a[3:])
    out.append(a.upper() if a.upper() != a else a.lower() + "x")
    return [s for s in out if s != a and re.match(r"^[A-Za-z.][A-Za-z0-9._]*$", s)]


def positional_slot(formals, args, a):
    """The index in args of the base call's argument that matches formal a."""
    named = {}
    for i, x in enumerate(args):
        m = re.match(r"^([A-Za-z.][A-Za-z0-9._]*)\s*=(?!=)", x)
        if m:
            named[m.group(1)] = i
    for n, i in named.items():
        if n == a or (a.startswith(n) and sum(f.startswith(n) for f in formals) == 1):
            return i, True
    free = [f for f in formals if f not in named]
    pos = [i for i, x in enumerate(args) if not re.match(r"^[A-Za-z.][A-Za-z0-9._]*\s*=(?!=)", x)]
    if a in free and free.index(a) < len(pos) and "..." not in formals[:formals.index(a)]:
        return pos[free.index(a)], False
    return None, False


def calls(name, formals, base):
    """(small calls, calls with the 10^6 vector)."""
    f = fc.quoted(name)
    small, big = [f + "()"], []
    args = split_args(base) if base is not None else []
    plain = [x for x in formals if x != "..."]
    for a in plain:
        qa = fc.quoted(a)
        for v in VALUES:
            lst = big if v == BIG else small
            lst.append("%s(%s = %s)" % (f, qa, v))
            if base is not None:
                i, _ = positional_slot(formals, args, a)
                new = list(args)
                if i is None:
                    new.append("%s = %s" % (qa, v))
                else:
                    new[i] = "%s = %s" % (qa, v)
                lst.append("%s(%s)" % (f, ", ".join(new)))
        for slip in (misspelt(a) if SET in ("all", "first") else []):
            small.append("%s(%s = 1)" % (f, slip))
            if base is not None:
                i, named = positional_slot(formals, args, a)
                new = list(args)
                if i is None:
                    new.append("%s = 1" % slip)
                else:
                    val = re.sub(r"^[A-Za-z.][A-Za-z0-9._]*\s*=", "", new[i]).strip() if named else new[i]
                    new[i] = "%s = %s" % (slip, val)
                small.append("%s(%s)" % (f, ", ".join(new)))
    if SET in ("all", "second"):
        for a in plain:
            qa = fc.quoted(a)
            small.append("%s(%s = 1, %s = 1)" % (f, qa, qa))
            if base is not None:
                i, named = positional_slot(formals, args, a)
                new = list(args)
                if i is None:
                    new += ["%s = 1" % qa, "%s = 1" % qa]
                else:
                    val = re.sub(r"^[A-Za-z.][A-Za-z0-9._]*\s*=", "", new[i]).strip() if named else new[i]
                    new[i] = "%s = %s" % (qa, val)
                    new.append("%s = %s" % (qa, val))
                small.append("%s(%s)" % (f, ", ".join(new)))
    if not plain:
        # A function of the engine's own, whose arguments have no names:
        # the values positionally, alone and in the base call's first place.
        for v in VALUES:
            lst = big if v == BIG else small
            lst.append("%s(%s)" % (f, v))
            if args:
                lst.append("%s(%s)" % (f, ", ".join([v] + args[1:])))
    if base is not None and SET in ("all", "first"):
        small.append("%s(%s)" % (f, ", ".join(args + ["1"])))
    if "..." not in formals and SET in ("all", "first"):
        small.append("%s(%s)" % (f, ", ".join(["1"] * (len(plain) + 1))))
    return list(dict.fromkeys(small)), list(dict.fromkeys(big))


def classify(name, call, seg):
    """The (c) message of one call's output, if its error names another call."""
    if name.startswith("."):
        return None
    for line in seg.splitlines():
        m = ERROR.match(line)
        if not m:
            continue
        head = m.group(1).strip()
        if OWN.match(head):
            return None
        # (a replacement function's call shows its name in quotes)
        if head in (name, fc.quoted(name), '"%s"' % name) or head.startswith(name + ".") or \
                head.startswith("`" + name):
            return None
        return line.strip()
    return None


def flagged(text):
    """Whether an output shows a fault (the documented messages aside)."""
    return bool(fc.FLAG.search(KNOWN.sub("", text)))


def run_batch(build, name, cs, timeout):
    text = PRELUDE + "".join('cat("@@%d\\n")\nzz.r <- %s\n' % (i, c) for i, c in enumerate(cs))
    text += 'cat("@@end\\n")\n'
    out, rc = engine(build, text, timeout)
    return out, rc


def alone(build, call, timeout):
    out, rc = engine(build, PRELUDE + 'cat("@@0\\n")\nzz.r <- %s\ncat("@@end\\n")\n' % call, timeout)
    if "<<TIMEOUT>>" in out:
        return "hang", out
    if ASAN and "hard rss limit exhausted" in out:
        # The address-checked build stops the engine at its memory limit
        # where the ordinary one answers "Unable to obtain requested dynamic
        # memory": listed apart, for the size of what the call asks for is
        # to be judged.
        return "memory", out
    if flagged(out) and not flagged(MEMORY.sub("", out)) and rc == 0 and "@@end" in out:
        # the engine refused an allocation too large and went on
        return "memory", out
    if flagged(out) or rc != 0 or "@@end" not in out:
        return "crash", out
    return None, out


def one(build, name, formals, base):
    small, big = calls(name, formals, base)
    res = []
    for lst, kind in ((small, "small"), (big, "big")):
        k = 0
        while k < len(lst):
            cs = lst[k:k + CHUNK]
            # A batch is given the limit of a call for each few calls, so that
            # one call that runs past the limit shows as the call the batch
            # stopped in.
            out, rc = run_batch(build, name, cs, LIMIT * 3)
            segs = segments(out)
            done = "@@end" in out
            for i, c in enumerate(cs):
                if i in segs:
                    msg = classify(name, c, segs[i])
                    if msg:
                        res.append(("foreign", name, c, msg))
                    if flagged(segs[i]):
                        what, o = alone(build, c, LIMIT * 2)
                        if what:
                            res.append((what, name, c, fc.excerpt(o)))
            if done:
                k += len(cs)
                continue
            # The batch ended early (a time-out or the engine's death): the
            # call it stopped in is tried alone; the batch goes on after it.
            last = max(segs) if segs else 0
            c = cs[last]
            what, o = alone(build, c, LIMIT if kind == "small" else LIMIT * 3)
            if what == "hang" and kind == "big":
                what = "slow"
            if what:
                res.append((what, name, c, fc.excerpt(o)))
            elif not flagged(segs.get(last, "")):
                res.append(("batch", name, c, "batch ended here (status %s); alone it passes" % rc))
            k += last + 1
    return res


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    pat = re.compile(sys.argv[3]) if len(sys.argv) > 3 else None
    # The harness of fuzz_calls runs the engines: its scratch folders, limits
    # (2 GB an engine) and the temporary files of the engine under $FUZZ_OUT.
    fc.OUT, fc.ASAN, fc.VMEM_KB = OUT, ASAN, 2 * 1024 * 1024
    os.makedirs(OUT + "/tmp", exist_ok=True)
    os.environ["TMPDIR"] = os.environ["S_TMPDIR"] = OUT + "/tmp"
    fs = fc.functions(build)
    names = [n for n in fs if re.match(r"^[A-Za-z.]", n) and not SKIP.match(n)
             and (pat is None or pat.search(n))]
    print("%d functions, %d tried" % (len(fs), len(names)), flush=True)
    cands = harvested(names)
    os.makedirs(OUT, exist_ok=True)
    logs = {k: open(os.path.join(OUT, k + ".txt"), "w")
            for k in ("crash", "hang", "slow", "memory", "foreign", "batch", "base")}

    def work(n):
        b = base_call(build, n, cands[n])
        return n, b, one(build, n, fs[n], b)

    seen = set()
    with ThreadPoolExecutor(jobs) as ex:
        futures = [ex.submit(work, n) for n in names]
        for k, fu in enumerate(as_completed(futures)):
            n, b, res = fu.result()
            print("[%d/%d] %s" % (k + 1, len(names), n), flush=True)
            logs["base"].write("%s(%s)\n" % (n, b if b is not None else "<none>"))
            for what, name, c, o in res:
                if what == "foreign":
                    key = (name, re.sub(r"^Problem in .*?\): ", "", o)[:60])
                    if key in seen:
                        continue
                    seen.add(key)
                    logs[what].write("%s\t%s\t%s\n" % (name, c, o))
                else:
                    print("%s %s  %s" % (what.upper(), name, c), flush=True)
                    logs[what].write("=== %s\n%s\n%s\n" % (name, c, o))
            for f in logs.values():
                f.flush()
    shutil.rmtree(OUT + "/run", ignore_errors=True)
    shutil.rmtree(OUT + "/tmp", ignore_errors=True)


if __name__ == "__main__":
    main()
