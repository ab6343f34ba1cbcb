#!/usr/bin/python3
"""Calls every .Call entry of the shipped libraries (libGLMX's hareFit, the
pipeline bridge's dqk_s_* routines, and through them the properties of the
kit's and the model library's nodes) and their .C factories with arguments
of wrong modes, lengths and values: NULL, empty vectors, texts, lists,
missing values, huge and negative numbers, functions and calls, in every
argument position (and inside the argument list of hareFit, in every
element and in the elements of its covariate and basis lists).

Each call must either give a value or be refused with an error: the
session must live to its last line, and nothing may end it ("Terminating S
Session") or be reported by the address sanitizer when the engine is built
with it (make asan).  The expected value of any one call is not the point
here (the transcripts check those); that no input can crash the engine is.

    entry_fuzz.py <Vorel> <SHOME> <build directory>
"""
import os
import random
import re
import subprocess
import sys
import tempfile

vorel, shome, build = sys.argv[1:4]

# Values of wrong modes, lengths and contents.
WRONG = [
    'NULL', 'numeric(0)', 'integer(0)', 'character(0)', 'logical(0)', '"a"', 'c("a", "b")',
    'list()', 'list(NULL)', 'list("a", list(1))', 'list(list(list()))', 'NA', 'c(NA, 1)',
    '-1L', '0L', '1L', '2147483647L', '1e300', '-1e300', '0/0', '1/0', 'c(1, 2, 3)',
    'c(-5, 0.5, 7)', 'structure(1:4, .Dim = c(2, 2))', 'structure(c(1, 2), .Dim = c(1, 2))',
    'structure(1:6, .Dim = c(2, 3))', 'structure(c(1, 1, 0), .Dim = c(3, 1))', 'T', 'F',
    'as.single(1)', '1+2i', 'function(x) x', 'quote(a + b)', 'quote(a)',
    'structure(list(1, 2), names = c("a", "b"))', 'rep(1, 100)', 'seq(0.1, 5, length = 40)',
]

# hareFit: base argument lists (a stepped fit, a given model, a table).
HARE_SETUP = '''
dyn.load("%(build)s/glmx/libGLMX.so")
tm <- c(0.52, 1.31, 2.05, 0.33, 3.12, 1.74, 0.91, 2.60, 0.15, 1.05, 2.33, 0.72)
st <- c(1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0)
x1 <- c(0.2, 0.9, 0.1, 1.4, -0.3, 0.5, 1.1, -0.8, 0.7, 0.0, -0.2, 0.6)
y <- structure(c(tm, st), .Dim = c(12, 2))
cov <- list(x1 = x1, hareTime = structure(tm, order = 4L))
spec <- list(list(1L, 1L, 1L, 0L, 0L, double(0), 1L, 0L, 2L, 0L, integer(0)),
             list(2L, 1L, 2L, 0L, 1L, double(0), 1L, 4L, 2L, 1L, integer(0)))
b <- c(-2.8, 2.4, 1.2)
A0 <- list(cov, y, NULL, NULL, NULL, list(stepping = 3L), NULL, NULL, 6L, NULL, 0, NULL, 0, 0,
           NULL, 0, 1, 0, NULL)
A1 <- list(cov, y, NULL, NULL, NULL, list(stepping = 0L), NULL, b, 10L, spec, 1, c(0.5, 1, 2),
           0, 0, NULL, 0, 1, 0, NULL)
A2 <- list(cov, y, rep(1, 12), rep(1, 12), NULL, list(stepping = 0L), NULL, b, 10L, spec, 2, 1,
           0, 0, structure(c(rep(0.05, 12), rep(1, 12)), .Dim = c(12, 2)), 0, 1, 0, NULL)
cases <- list(c(0.1, 0.4), c(0.2, 1), c(0.3), c(0.1, 2), c(1, 2, 3), c(0.5), c(0.2, 0.9), c(1), c(0.1),
              c(0.5, 1), c(1, 2), c(0.3, 0.6))
A3 <- A0
A3[[1]] <- list(x1 = x1, timeDependent = structure(list(cases), groupId = 1L))
A4 <- A0
A4[[1]] <- list(x1 = x1, z = structure(rep(1:3, 4), stype = "factor", order = 1L),
                hareTime = structure(tm, order = 4L, knots = c(0.5, 1.5), knotsLevel = c(1L, 1L)))
hf <- function(a, i, v) { a[i] <- list(v); .Call("hareFit", NULL, a) }
hc <- function(a, k, what, v) { e <- a[[1]][[k]]; attr(e, what) <- v; a[[1]][k] <- list(e)
  .Call("hareFit", NULL, a) }
hf2 <- function(a, i, j, v) { e <- a[[i]]; e[j] <- list(v); a[i] <- list(e); .Call("hareFit", NULL, a) }
hf3 <- function(a, k, j, v) { s <- a[[10]]; e <- s[[k]]; e[j] <- list(v); s[k] <- list(e); a[10] <- list(s)
  .Call("hareFit", NULL, a) }
'''

# The components a covariate structure is read by.
COVARIATE_PARTS = ['order', 'interpOrder', 'interactions', 'maxknots', 'nBasis', 'groupId', 'tail',
                   'ordered', 'time', 'linearLevel', 'stype', 'knots', 'knotsLevel', 'igLevel', 'knotList',
                   'initialGroups']

DQK_SETUP = '''
dyn.load("%(build)s/libdqkeval.so")
cls <- c("DQKBuf", "DQKObj")
b <- dqk.create("DQKMemoryBuf", cls)
n <- dqk.create("DQKProcTovanTransform", c("DQKProc", "DQKObj"))
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
addr <- .C("dqk_s_create_DQKMemoryBuf", double(1))[[1]]
'''

DQK_CALLS = {
    'dqk_s_make_new_obj_tag': ['addr', 'cls'],
    'dqk_s_set_validation_string': ['"v"'],
    'dqk_s_is_obj_valid': ['b'],
    'dqk_s_destroy_proc': ['n'],
    'dqk_s_destroy_buf': ['b'],
    'dqk_s_destroy_pipeline': ['p', 'F'],
    'dqk_s_data_address': ['list(1, 2)'],
    'dqk_s_data_value': ['addr'],
    'dqk_s_set_tovan_property': ['b', '"num.columns"', '2', 'NULL', 'NULL'],
    'dqk_s_get_tovan_property': ['b', '"num.columns"', 'NULL', 'NULL', 'NULL'],
}
DQK_PROPERTIES = ['"num.columns"', '"inbuf"', '"inbuf.list"', '"outbuf"', '"add.proc"', '"add.buf"',
                  '"expression"', '"column.names"', '"num.rows"', '"no.such.property"']
FACTORIES = ['DQKMemoryBuf', 'DQKPipeline', 'DQKProcTovanTransform', 'DQKProcConvertDataFrame',
             'DQKProcAssocRules']
# The model library's nodes, whose properties take S values through the bridge.
MODEL_NODES = ['DQKProcCov', 'DQKProcCoxReg', 'DQKProcCoxRegPredict', 'DQKProcGLMFit', 'DQKProcGenerateInput',
               'DQKProcIGLM', 'DQKProcILM', 'DQKProcKMeans', 'DQKProcKMeansPredict', 'DQKProcNeuNet',
               'DQKProcNeuNetPredict', 'DQKProcOutlier', 'DQKProcPrinComp', 'DQKProcPrinCompPredict',
               'DQKProcRpart', 'DQKProcTree']


def property_names():
    """The property names the kit's and the model library's sources name."""
    here = os.path.dirname(os.path.abspath(__file__))
    top = os.path.normpath(os.path.join(here, '..', '..', '..'))
    names = set()
    for d in ('pipeline/base', 'pipeline/eval', 'mining/models'):
        for root, dirs, files in os.walk(os.path.join(top, d)):
            dirs.sort()
            for f in sorted(files):
                if f.startswith('DQK') and f.endswith('.cpp'):
                    text = open(os.path.join(root, f), errors='replace').read()
                    names |= set(re.findall(r'"([a-z]+(?:\.[a-z]+)+)"', text))
    return sorted(names)


def lines():
    out = ['options(echo = T)', 'cat("fuzz: hareFit\\n")', HARE_SETUP % {'build': build}]
    for v in WRONG:
        out.append('invisible(.Call("hareFit", NULL, %s))' % v)
        out.append('invisible(.Call("hareFit", %s, A0))' % v)
    for base in ('A0', 'A1', 'A2', 'A3', 'A4'):
        for k in (1, 2):
            for what in COVARIATE_PARTS:
                for v in WRONG:
                    out.append('invisible(hc(%s, %d, "%s", %s))' % (base, k, what, v))
    for base in ('A0', 'A1', 'A2', 'A3', 'A4'):
        for i in range(1, 20):
            for v in WRONG:
                out.append('invisible(hf(%s, %d, %s))' % (base, i, v))
        for i, n in ((1, 2), (2, 1), (6, 1), (10, 2)):
            for j in range(1, n + 1):
                for v in WRONG:
                    out.append('invisible(hf2(%s, %d, %d, %s))' % (base, i, j, v))
    for base in ('A1', 'A2'):
        for k in (1, 2):
            for j in range(1, 12):
                for v in WRONG:
                    out.append('invisible(hf3(%s, %d, %d, %s))' % (base, k, j, v))
    out.append('cat("fuzz: pipeline bridge\\n")')
    out.append(DQK_SETUP % {'build': build})
    for f in FACTORIES:
        for v in ('double(0)', 'integer(0)', '"a"', 'list(1)', 'NULL', 'double(2)'):
            out.append('invisible(.C("dqk_s_create_%s", %s))' % (f, v))
    for name, args in sorted(DQK_CALLS.items()):
        for i in range(len(args)):
            for v in WRONG + ['b', 'n', 'p']:
                a = list(args)
                a[i] = v
                out.append('invisible(.Call("%s", %s))' % (name, ', '.join(a)))
    for h in ('b', 'n', 'p'):
        for prop in DQK_PROPERTIES:
            for v in WRONG + ['b', 'n', 'p']:
                out.append('invisible(dqk.set(%s, %s, %s))' % (h, prop, v))
                out.append('invisible(dqk.get(%s, %s, %s))' % (h, prop, v))
    out.append('cat("fuzz: model library\\n")')
    out.append('dyn.load("%s/libdqkmisc.so")' % build)
    for k, f in enumerate(MODEL_NODES):
        out.append('m%d <- dqk.create("%s", c("DQKProc", "DQKObj"))' % (k, f))
        for v in ('double(0)', 'NULL', '"a"'):
            out.append('invisible(.C("dqk_s_create_%s", %s))' % (f, v))
    # every property of every node with every value is too many calls: a
    # fixed sample of them, the same in every run
    props = property_names()
    handles = ['b', 'n', 'p'] + ['m%d' % k for k in range(len(MODEL_NODES))]
    values = WRONG + handles
    rng = random.Random(106)
    for _ in range(4000):
        h, prop, v = rng.choice(handles), rng.choice(props), rng.choice(values)
        out.append('invisible(dqk.%s(%s, "%s", %s))' % (rng.choice(('set', 'get')), h, prop, v))
    out.append('cat("fuzz: done\\n")')
    return out


def main():
    # (a line that succeeds after each call: twenty errors in a row end a session)
    calls = lines()
    script = '\n'.join(c + '\ninvisible(0)' if c.startswith('invisible(') else c for c in calls) + '\n'
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, '.Data'))
        env = dict(os.environ, SHOME=shome, HOME=work)
        # (under the address sanitizer: the model library keeps a private
        # copy of the engine's log-gamma routines, SignGam with them, which
        # the sanitizer's check of one definition per name reports)
        asan = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0')
        env['ASAN_OPTIONS'] = asan + ':detect_odr_violation=0'
        try:
            r = subprocess.run([vorel], input=script, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, cwd=work, env=env, timeout=900)
        except subprocess.TimeoutExpired:
            print('entry_fuzz: the session did not end within 900 s')
            return 1
    out = r.stdout
    bad = [m for m in ('Terminating S Session', 'AddressSanitizer', 'runtime error:') if m in out]
    if r.returncode != 0 or bad or 'fuzz: done' not in out:
        tail = out[-6000:]
        print('entry_fuzz: exit status %d%s\n%s' % (r.returncode, ', ' + ', '.join(bad) if bad else '', tail))
        return 1
    print('entry_fuzz: %d calls, %d refused with an error' % (len(calls), out.count('Problem')))
    return 0


sys.exit(main())
