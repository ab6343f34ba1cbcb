#!/usr/bin/python3
"""Mistyped operators, subscripts, replacements and control forms.

The second driver beside run.py, with its harness (child engines in
scratch directories, `ulimit -v` of 4 GB, a time limit a batch, the same
flags, each call of a flagged batch rerun alone):

  ops   every arithmetic, comparison, logical and matrix operator, binary
        and unary, over pairs of awkward and ordinary values;
  sub   x[i], x[[i]], x$a, x[i, j], x[i, j, k] and a matrix subscript on
        vectors, lists, matrices, arrays, data frames, functions, calls
        and NULL, with awkward subscripts;
  repl  the same subscripts as replacements with awkward values;
  rfun  replacement functions (dim, dimnames, names, attr, levels, class,
        length, substring, is.na, diag) given wrong values;
  ctl   Recall, frame functions with bad frame numbers, switch, if,
        while, repeat and for with awkward conditions and sequences.

Usage: run.py-style:  ops.py BUILD_DIR [JOBS [MODES]]  (MODES: a comma
list of the above; all when omitted).  FUZZ_ASAN=1 for an address-checked
build.  Confirmed calls go to $FUZZ_OUT/flagged-ops.txt.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the harness: engine, batch, confirm)

# Awkward values and ordinary ones.  BIG is a 10^7-long vector, used only
# against short ones and its results not printed.
VALS = ['"a"', 'NULL', 'list(1, "b")', 'sum', 'NA', '-1', '1e10', '2^31', 'Inf', 'NaN',
        'numeric(0)', 'character(0)', 'integer(0)', 'logical(0)', 'list()',
        'matrix(1:6, 2)', 'matrix(1:6, 3)', 'matrix(1:4, 2)', 'array(1:24, c(2, 3, 4))',
        '-2^31', '1e300', 'T', 'F', 'c(NA, 1)', '1+2i', 'c(1i, NA)', '0', '2^63', '""',
        'quote(x)', 'quote(f(1))', 'function(x) x', 'c(a = 1, b = 2)',
        'factor(c("u", "v"))', 'list(a = 1, b = list(2))', '-0.5', '1.5', '3:1',
        'as.integer(NA)', 'as.character(NA)', 'as.logical(NA)', 'as.complex(NA)',
        'data.frame(a = 1:3, b = c("u", "v", "w"))', 'structure(1:3, class = "foo")',
        'structure(list(1), class = "bar")', 'c(T, NA, F)', 'c("x", "y", NA)',
        'seq(0.5, 2.5)', '.Machine$integer.max', 'matrix(list(1, "a", 2, 3), 2)']
BIG = 'seq(1, 1e7)'
BINOPS = ['+', '-', '*', '/', '^', '%%', '%/%', '%*%', '%o%', '%in%', '%c%', '%&%',
          '==', '!=', '<', '>', '<=', '>=', '&', '|', '&&', '||', ':']
UNOPS = ['-', '+', '!']
MATHF = ['xor', 'outer', 'crossprod', 'match', 'is.na', 'rev', 'sum', 'prod', 'range', 'max',
         'cumsum', 'abs', 'sqrt', 'exp', 'round', 'floor', 'Re', 'Mod', 'any', 'all', 'order',
         'sort', 'unique', 'rep', 't', 'solve', 'length', 'nchar', 'paste', 'c', 'unlist', 'seq']


def ops_cases():
    cs = []
    for a in VALS:
        for op in UNOPS:
            # In parentheses: "!" at the start of a line is the shell escape.
            cs.append("(%s(%s))" % (op, a))
        for f in MATHF:
            cs.append("%s(%s)" % (f, a))
        for b in VALS:
            for op in BINOPS:
                cs.append("(%s) %s (%s)" % (a, op, b))
            for f in ('xor', 'outer', 'crossprod', 'match', 'rep', 'seq', 'solve'):
                cs.append("%s(%s, %s)" % (f, a, b))
    big = []
    for v in ['1:3', '1.5', 'c(T, F, NA)', '"a"', '1+1i', 'numeric(0)', 'NULL',
              'matrix(1:6, 2)', 'as.integer(NA)', 'factor(c("u", "v"))', 'list(1, 2)']:
        for op in BINOPS:
            big.append("length((%s) %s (%s))" % (BIG, op, v))
            big.append("length((%s) %s (%s))" % (v, op, BIG))
    for op in UNOPS:
        big.append("length(%s(%s))" % (op, BIG))
    return cs, big


OBJS = ['1:5', 'c(a = 1, b = 2, c = 3)', 'c("p", "q")', 'c(T, F)', 'c(1i, 2)', 'list(1, "b", 3)',
        'list(a = 1, b = list(c = 2))', 'matrix(1:6, 2)',
        'matrix(1:4, 2, dimnames = list(c("r", "s"), c("u", "v")))',
        'array(1:24, c(2, 3, 4))', 'data.frame(a = 1:3, b = c("u", "v", "w"))',
        'function(x, y) x + y', 'quote(f(1, 2))', 'quote(x)', 'NULL', 'numeric(0)', 'list()',
        'factor(c("u", "v", "u"))', 'structure(1:3, class = "foo")', 'sum', 'expression(1, a)']
SUBS = ['0', 'c(-1, 2)', 'NA', 'as.integer(NA)', 'c(NA, 1)', '2^31', '-2^31', '1e15', '-1e15',
        'Inf', '-Inf', 'NaN', '"a"', '"zz"', 'c("a", NA)', 'c(T, F, T, F, T, F, T, F)', 'T',
        'F', 'NA', 'factor(c("b", "a"))', 'list(1)', 'list()', 'sum', 'NULL', 'numeric(0)',
        'character(0)', 'matrix(1:2, 1)', 'matrix(1:3, 1)', 'matrix(c(1, 1, 2, 2), 2)',
        'matrix(c(T, F), 1)', 'matrix("a", 1, 2)', 'matrix(list(1, 2), 1)', '1.5', '-0.5',
        '1e-300', 'c(0, 0, 1)', 'c(-1, -1e15)', 'quote(x)', '1+1i', '""', '.Machine$integer.max',
        'array(1, c(1, 1, 1))', '-1:-30']
SUBFORMS = ['x[{i}]', 'x[[{i}]]', 'x[{i}, ]', 'x[, {i}]', 'x[{i}, {i}]', 'x[{i}, 1]',
            'x[1, {i}]', 'x[{i}, , 1]', 'x[1, {i}, {i}]', 'x[{i}, drop = {i}]',
            'x[[{i}, 1]]', 'x[[1, {i}]]', 'x[[{i}, {i}, {i}]]', 'x[[list(1, {i})]]',
            'x[[c(1, {i})]]', 'x[{i}][[1]]']
DOLLARS = ['x$a', 'x$zz', 'x$""', 'x$`NA`', 'x$a$c', 'x$b$c', 'x$"b"']


def sub_cases():
    cs = []
    for o in OBJS:
        for d in DOLLARS:
            cs.append("{x <- %s; %s}" % (o, d))
        for i in SUBS:
            for f in SUBFORMS:
                cs.append("{x <- %s; %s}" % (o, f.format(i=i)))
    return cs


RVALS = ['NULL', '1:20', 'numeric(0)', 'list()', 'list(1, "a")', '"a"', 'sum', 'quote(x)',
         'NA', 'matrix(1:6, 2)', 'factor("u")', '1+1i', 'data.frame(a = 1)', 'T',
         'function(x) x', 'expression(1)', 'array(1:24, c(2, 3, 4))']
RSUBS = ['0', 'c(-1, 2)', 'NA', 'as.integer(NA)', '2^31', '1e15', '-1e15', 'Inf', 'NaN', '"a"',
         '"zz"', 'c(T, F, T, F, T, F, T, F)', 'factor(c("b", "a"))', 'list(1)', 'sum', 'NULL',
         'numeric(0)', 'matrix(1:2, 1)', 'matrix(1:3, 1)', 'matrix(c(1, 1, 2, 2), 2)',
         'matrix(c(T, F), 1)', '1.5', '-0.5', '10', '1e6', 'c(1, 1e6)', 'quote(x)', '1+1i',
         '""', '.Machine$integer.max']
RFORMS = ['x[{i}] <- {v}', 'x[[{i}]] <- {v}', 'x[{i}, ] <- {v}', 'x[{i}, {i}] <- {v}',
          'x[1, {i}] <- {v}', 'x[{i}, 1, 1] <- {v}', 'x[[{i}, 1]] <- {v}',
          'x[[c(2, {i})]] <- {v}', 'x[[2]][{i}] <- {v}']
RDOLLARS = ['x$a <- {v}', 'x$zz <- {v}', 'x$a$c <- {v}', 'x$b$c <- {v}', 'x$b[[{v}]] <- 1']


# The target after the replacement is printed; a long one (a subscript of
# 10^6 or 10^15 grows it) only by its length.
SHOW = "if (length(x) > 50) length(x) else x"


def repl_cases():
    cs = []
    for o in OBJS:
        for v in RVALS:
            for d in RDOLLARS:
                cs.append("{x <- %s; %s; %s}" % (o, d.format(v=v), SHOW))
        for i in RSUBS:
            for v in RVALS:
                for f in RFORMS:
                    cs.append("{x <- %s; %s; %s}" % (o, f.format(i=i, v=v), SHOW))
    return cs


RFVALS = ['-1', 'NA', 'c(2, 2)', 'c(4, 2)', 'c(-2, -3)', 'c(NA, 3)', 'list(2, 3)', '2^31',
          'c(2^31, 2^31)', '1e15', 'Inf', 'NaN', 'NULL', '"a"', 'c("a", "b")', 'numeric(0)',
          'character(0)', 'list()', 'list(c("a", "b"), 1:3)', 'list(1:2)', 'list(NULL, NULL)',
          'list("a", "b", "c")', 'letters', 'sum', 'quote(x)', 'factor(c("a", "b"))',
          'matrix(1:6, 2)', 'T', 'c(T, F, T, F, T, F, T, F)', 'c(1, NA)', '0', '1.5', '-0.5',
          '1e-300', 'c(6, 1)', 'as.integer(NA)', '1+1i', 'list(a = 1)', '""', 'c(3, 2, 1)']
RFUNS = ['dim(x) <- {v}', 'dimnames(x) <- {v}', 'names(x) <- {v}', 'attr(x, "dim") <- {v}',
         'attr(x, "dimnames") <- {v}', 'attr(x, "names") <- {v}', 'attr(x, "levels") <- {v}',
         'attr(x, "class") <- {v}', 'attr(x, {v}) <- 1', 'attr(x, "tsp") <- {v}',
         'levels(x) <- {v}', 'class(x) <- {v}', 'oldClass(x) <- {v}', 'length(x) <- {v}',
         'substring(x, 1) <- {v}', 'substring(x, {v}) <- "zz"', 'substring(x, 1, {v}) <- "q"',
         'is.na(x) <- {v}', 'diag(x) <- {v}', 'tsp(x) <- {v}', 'mode(x) <- {v}',
         'storage.mode(x) <- {v}', 'units(x) <- {v}', 'comment(x) <- {v}',
         'attributes(x) <- {v}', 'body(x) <- {v}', 'formals(x) <- {v}', 'slot(x, "a") <- {v}',
         'as(x, "numeric") <- {v}', 'dim(x)[1] <- {v}', 'names(x)[{v}] <- "q"',
         'levels(x)[{v}] <- "q"', 'dimnames(x)[[1]] <- {v}', 'length(x)[1] <- {v}']
RFOBJS = OBJS + ['c("abc", "defg")', 'diag(3)', 'matrix(1:6, 2, dimnames = list(NULL, c("a", "b", "c")))']


def rfun_cases():
    cs = []
    for o in RFOBJS:
        for v in RFVALS:
            for f in RFUNS:
                cs.append("{x <- %s; %s; %s}" % (o, f.format(v=v), SHOW))
    return cs


CVALS = VALS + ['c(T, F)', 'c(NA, T)', 'seq(1, 3, by = 0.5)', 'expression(1, 2)', 'NULL']
FRAMEFS = ['sys.call', 'sys.function', 'parent.frame', 'sys.frame', 'sys.parent', 'nframe',
           'sys.calls', 'sys.frames', 'sys.parents', 'sys.on.exit', 'sys.nframe', 'frame.attr',
           'give.frame', 'clear.frame', 'new.frame', 'eval', 'get', 'exists', 'assign',
           'frame.attrs', 'nargs', 'missing', 'on.exit', 'return', 'invisible', 'Recall']


def ctl_cases():
    cs = []
    for v in CVALS:
        cs.append("if (%s) 1 else 2" % v)
        cs.append("{k <- 0; while (%s) {k <- k + 1; if (k > 2) break}; k}" % v)
        cs.append("{k <- 0; repeat {k <- k + 1; if (k > 3) break; if (%s) next}; k}" % v)
        cs.append("{k <- 0; for (i in %s) k <- k + 1; k}" % v)
        cs.append("{k <- 0; for (i in %s) {if (k > 3) break; k <- k + 1; i}; k}" % v)
        cs.append("for (i in %s) print(i)" % v)
        cs.append("switch(%s, a = 1, 2)" % v)
        cs.append("switch(%s, 1, 2, 3)" % v)
        cs.append("switch(%s)" % v)
        cs.append("switch('a', %s)" % v)
        cs.append("switch(2, %s, 3)" % v)
        cs.append("(function(n) if (n > 0) Recall(%s) else 0)(1)" % v)
        cs.append("Recall(%s)" % v)
        cs.append("do.call(%s, list(1))" % v)
        cs.append("do.call('sum', %s)" % v)
        cs.append("do.call(sum, %s)" % v)
        cs.append("(function(type = c('aa', 'bb')) match.arg(type))(%s)" % v)
        cs.append("match.arg(%s, c('a', 'b'))" % v)
        cs.append("match.arg('a', %s)" % v)
        for f in FRAMEFS:
            cs.append("%s(%s)" % (f, v))
            cs.append("(function() %s(%s))()" % (f, v))
            cs.append("(function(x) (function() %s(%s))())(1)" % (f, v))
    for v in ['0', '1', '2', '3', '-1', '-2', '10', '1e10', '2^31', 'NA', 'Inf', '-Inf', 'NaN',
              '1.5', '-0.5', '"1"', 'c(1, 2)', 'numeric(0)', 'T']:
        cs.append("sys.function(%s)" % v)
        cs.append("(function(n) (function() list(sys.call(%s), sys.function(%s), parent.frame(%s)))())(1)"
                  % (v, v, v))
        cs.append("new.frame(list(a = 1)); give.frame(%s)" % v)
        cs.append("eval(quote(1), %s)" % v)
        cs.append("eval(quote(a), local = %s)" % v)
        cs.append("get('x', frame = %s)" % v)
        cs.append("assign('x', 1, frame = %s)" % v)
        cs.append("exists('x', frame = %s)" % v)
        cs.append("(function() eval(quote(zz), sys.parent(%s)))()" % v)
        for f in ('clear.frame', 'give.frame', 'frame.attrs', 'eval(quote(x), local = %s)',
                  'frame.attr("a", %s)', 'get("x", frame = %s)', 'exists("x", frame = %s)',
                  'assign("x", 1, frame = %s)', 'remove("x", frame = %s)',
                  'new.frame(list(a = 1), %s)'):
            c = f % v if "%s" in f else "%s(%s)" % (f, v)
            cs.append(c)
            cs.append("(function() %s)()" % c)
            cs.append("(function(x) (function() %s)())(1)" % c)
            cs.append("(function(x) {fr <- new.frame(list(x = 1), T); (function() %s)(); fr})(1)" % c)
    cs.append("f <- function(n) Recall(n + 1); f(1)")
    cs.append("Recall()")
    cs.append("if (NA) 1")
    cs.append("if (c(TRUE, FALSE)) 1")
    cs.append("if (logical(0)) 1")
    cs.append("while (NA) 1")
    cs.append("while (c(TRUE, FALSE)) break")
    return cs


MODES = {"ops": ops_cases, "sub": sub_cases, "repl": repl_cases, "rfun": rfun_cases,
         "ctl": ctl_cases}


def do_batch(build, tag, cs, timeout=None):
    text = "".join('cat("@@%d\\n")\n%s\n' % (i, c) for i, c in enumerate(cs))
    text += 'cat("@@end\\n")\n'
    out, rc = run.engine(build, text, timeout or run.TIMEOUT)
    bad = bool(run.FLAG.search(out)) or rc != 0 or "@@end" not in out
    if not bad:
        return []
    return run.confirm(build, tag, cs, out, rc)


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    modes = sys.argv[3].split(",") if len(sys.argv) > 3 else list(MODES)
    work = []
    for m in modes:
        res = MODES[m]()
        if m == "ops":
            res, big = res
            # The 10^7-long vector's calls a few a batch, with more time.
            for k in range(0, len(big), 6):
                work.append(("ops-big", big[k:k + 6], run.TIMEOUT * 3))
        for k in range(0, len(res), run.CHUNK):
            work.append((m, res[k:k + run.CHUNK], None))
        print("%s: %d calls" % (m, len(res)), flush=True)
    run.run_flagged(run.OUT + "/flagged-ops.txt", jobs, lambda w: do_batch(build, w[0], w[1], w[2]), work)


if __name__ == "__main__":
    main()
