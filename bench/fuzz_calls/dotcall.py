#!/usr/bin/python3
"""Call the compiled .Call routines of the S library with awkward S objects.

Finds every .Call("name", ...) in library/*/*.S and the number of arguments
the library hands each, then calls each routine so, one argument at a time
given an awkward value (NULL, zero-length vectors of each mode, NA of each
mode, one element, huge and negative counts, a long string, lists where
vectors go, a function, a call, a matrix, a factor) while the others hold a
plain value of one of a few kinds (strings, numbers, a list, NULL, T).

The calls run in batches in child engines (run.py's limits and flags: a
signal, a sanitizer report, an internal error or a time-out flags a batch,
and each suspect call is rerun alone).  Confirmed calls are printed and
kept in $FUZZ_OUT/flagged-dotcall.txt.  An error in the system's words is
the expected answer to almost all of these calls.

Routines that sleep, divert the session's output, read the session's input
as debugger commands or start the Java machine are skipped (SKIP).

Usage: dotcall.py BUILD_DIR [JOBS [REGEX]]   (REGEX limits the routines)
    FUZZ_ASAN=1 /usr/bin/python3 bench/fuzz_calls/dotcall.py build-asan 4
"""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the harness: limits, flags, reruns)

SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SKIP = re.compile(r"^(s_c_sleep|s_c_sink|s_c_sink_ex|call_S_debugger|S_call_java_method|"
                  r"S_get_java_field|S_get_java_input_channel|S_java_attach_class_path|"
                  r"S_send_results_to_java)$")
BAD = ['NULL', 'numeric(0)', 'integer(0)', 'character(0)', 'logical(0)', 'list()', 'NA',
       'as.integer(NA)', 'as.character(NA)', 'as.numeric(NA)', 'NaN', 'Inf', '1', '0', '-1',
       '1e15', '-2^62', '2^63', 'as.integer(-2^31)', '""', '"a"', 'c("a", "b", NA)',
       'paste(rep("a", 100000), collapse = "")', 'list(1, "b")', 'list(a = NULL)',
       'list(list(list()))', 'function(x) x', 'quote(f(x))', 'as.name("x")', 'T',
       'c(T, NA)', 'complex(real = 1, imaginary = 2)', 'matrix(1:6, 2)', 'matrix(0, 0, 3)',
       'factor(c("u", NA))', 'c(1.5, 2.5, 1e300)', '1:100000']
FILL = ['"a"', 'c("abc", "de")', '1', '1:3', '2.5', 'list(a = 1)', 'NULL', 'T']
# Values a routine takes as an ordinary request that stops the run: doc_input
# reads the session's own input when its connection is "" (the rest of the
# batch would be read as the document).
NOT = {"doc_input": {'""'}}


def arg_counts():
    """name -> the argument counts the library's .Call sites give it."""
    res = {}
    for path in sorted(glob.glob(os.path.join(SRC, "library", "*", "*.S"))):
        with open(path, errors="replace") as f:
            t = f.read()
        for m in re.finditer(r'\.Call\("([A-Za-z0-9_.]+)"', t):
            i, depth, n, q = m.end(), 0, 0, None
            while i < len(t):  # count the top-level commas up to the closing parenthesis
                c = t[i]
                if q:
                    if c == "\\":
                        i += 1
                    elif c == q:
                        q = None
                elif c in "\"'`":
                    q = c
                elif c in "([{":
                    depth += 1
                elif c in ")]}":
                    if depth == 0:
                        break
                    depth -= 1
                elif c == "," and depth == 0:
                    n += 1
                i += 1
            res.setdefault(m.group(1), set()).add(n)
    return res


def calls(name, counts):
    cs = []
    for n in sorted(counts):
        for f in FILL:
            cs.append('invisible(.Call("%s"%s))' % (name, "".join(", " + f for _ in range(n))))
        for i in range(n):
            for f in FILL:
                for v in BAD:
                    if v in NOT.get(name, ()):
                        continue
                    args = [v if j == i else f for j in range(n)]
                    cs.append('invisible(.Call("%s", %s))' % (name, ", ".join(args)))
    return sorted(set(cs), key=cs.index)


def one(build, name, counts):
    allcs = calls(name, counts)
    found = []
    k = 0
    while k < len(allcs):
        cs = allcs[k:k + run.CHUNK]
        out, rc, bad = run.batch(build, name, cs)
        k += len(cs)
        if not bad:
            continue
        # A batch ends at the first call that kills the engine: the calls
        # after it are run again in a batch of their own.
        if "@@end" not in out:
            started = [int(m) for m in re.findall(r"^@@(\d+)$", out, re.M)]
            if started:
                k = k - len(cs) + started[-1] + 1
        found.extend(run.confirm(build, name, cs, out, rc))
    return found


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    pat = re.compile(sys.argv[3]) if len(sys.argv) > 3 else None
    rs = {n: c for n, c in arg_counts().items()
          if not SKIP.match(n) and (pat is None or pat.search(n))}
    print("%d .Call routines tried" % len(rs), flush=True)
    try:
        run.run_flagged(run.OUT + "/flagged-dotcall.txt", jobs,
                        lambda n: one(build, n, rs[n]), sorted(rs))
    finally:
        import shutil
        shutil.rmtree(run.OUT + "/run", ignore_errors=True)


if __name__ == "__main__":
    main()
