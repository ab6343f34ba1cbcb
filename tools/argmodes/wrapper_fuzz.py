#!/usr/bin/python3
"""Calls the S library's wrappers of compiled routines with arguments of
other lengths and values than their callers usually give, looking for the
wrappers that hand their routines vectors shorter than the counts they pass
(the routines check nothing): run it against the address-checked build
(make asan), where such a read or write past a vector ends the session with
the sanitizer's report.

For every function of the chosen library files whose body calls .C or
.Fortran, the calls are: each argument without a default given a plain
value (a numeric vector, or a matrix), and then each argument in turn given
each value of a pool (empty, one value, missing values, negative, a
matrix, a text...).  A call may well be refused with an error; a crash or a
hang is a fault of the wrapper.  The script is run in chunks: when the
session dies, the call it died in is reported and the run goes on from the
next call.

    tools/argmodes/wrapper_fuzz.py <build directory> [file.S ...]

FUZZ_PREAMBLE, when set, is S code run before each chunk (to open a file
device for the plotting functions, for instance).

Run from the top of the tree; prints each crashing or hanging call with the
sanitizer's first lines.
"""
import os
import re
import subprocess
import sys
import tempfile

build = os.path.abspath(sys.argv[1])
files = sys.argv[2:] or sorted(
    [os.path.join('library/stat', f) for f in os.listdir('library/stat') if f.endswith('.S')] +
    ['library/main/zz_graphlib.S', 'library/main/zz_graphlib_colours.S', 'library/main/vectors.S',
     'library/main/colors.S', 'library/main/strings.S', 'library/main/text.S'])

POOL = ['numeric(0)', '1', 'NA', 'c(1, NA, 3)', '-1', '0', '2.5', 'c(0.5, 1.5)', '1:3', '1:20',
        'matrix(c(1, 2, 3, 4, 5, 6), 3)', 'matrix(1:4, 1)', '"a"', 'T', 'list(1, 2)', '1000']
BASES = ['c(0.3, 1.2, 2.5, 0.7, 1.9, 3.1, 0.4, 2.2, 1.1, 2.8)',
         'matrix(c(0.3, 1.2, 2.5, 0.7, 1.9, 3.1, 0.4, 2.2, 1.1, 2.8, 1.5, 0.2, 2.9, 0.6, 1.7, 2.4, 0.9, 3.3, 1.3, '
         '0.1), 10)']
SKIP = {'mclust', 'q', 'quit', 'browser', 'debugger', 'dyn.load', 'dyn.unload', 'readline', 'scan', 'readLines'}


def split_formals(text):
    out, depth, cur = [], 0, ''
    for ch in text:
        if ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
        if ch == ',' and depth == 0:
            out.append(cur.strip())
            cur = ''
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


def functions(path):
    text = open(path, errors='replace').read()
    defs = list(re.finditer(r'^([A-Za-z][A-Za-z0-9._]*)\s*<-\s*function\s*\(', text, re.M))
    for k, m in enumerate(defs):
        name = m.group(1)
        end = defs[k + 1].start() if k + 1 < len(defs) else len(text)
        body = text[m.end():end]
        if not re.search(r'\.(C|Fortran)\(', body) or name in SKIP:
            continue
        depth, i = 1, 0
        while i < len(body) and depth:
            depth += {'(': 1, ')': -1}.get(body[i], 0)
            i += 1
        formals = []
        for f in split_formals(body[:i - 1]):
            if f == '...':
                continue
            nm = f.split('=')[0].strip()
            formals.append((nm, '=' in f))
        yield name, formals


def calls():
    out = []
    for path in files:
        for name, formals in functions(path):
            for base in BASES:
                req = [n for n, d in formals if not d]
                args = ['%s = %s' % (n, base) for n in req]
                out.append('invisible(%s(%s))' % (name, ', '.join(args)))
                for n, _ in formals:
                    for v in POOL:
                        a = ['%s = %s' % (r, v if r == n else base) for r in req]
                        if n not in req:
                            a.append('%s = %s' % (n, v))
                        out.append('invisible(%s(%s))' % (name, ', '.join(a)))
    return out


CHUNK = 100


def run(lines, start):
    """Runs up to CHUNK lines from start; returns (index of the line that
    ended the session, or None when all ran; the output from it; whether it
    hung; the index after the last line run)."""
    stop = min(len(lines), start + CHUNK)
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, '.Data'))
        script = ['options(echo = T)', os.environ.get('FUZZ_PREAMBLE', '')]
        for k in range(start, stop):
            script.append('cat("@@%d\\n")' % k)
            script.append(lines[k])
        script.append('cat("@@done\\n")')
        env = dict(os.environ, SHOME=os.path.join(build, 'shome'), HOME=work,
                   ASAN_OPTIONS='detect_leaks=0')
        try:
            r = subprocess.run([os.path.join(build, 'Vorel')], input='\n'.join(script) + '\n', text=True,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=work, env=env, timeout=60,
                               errors='replace')
            out, hung = r.stdout, False
        except subprocess.TimeoutExpired as e:
            out = e.stdout.decode(errors='replace') if isinstance(e.stdout, bytes) else (e.stdout or '')
            hung = True
    if '@@done' in out:
        return None, '', False, stop
    marks = re.findall(r'^@@(\d+)$', out, re.M)
    last = int(marks[-1]) if marks else start
    tail = out[out.rfind('@@%d' % last):][:3000]
    return last, tail, hung, last + 1


def main():
    lines = calls()
    print('%d calls' % len(lines), flush=True)
    start = 0
    while start < len(lines):
        bad, tail, hung, start = run(lines, start)
        if bad is not None:
            print('=== %s: %s\n%s' % ('hang' if hung else 'crash', lines[bad], tail), flush=True)


main()
