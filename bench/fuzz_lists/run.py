#!/usr/bin/python3
"""Run many of lists_gen.py's programs in parallel, each five ways.

Each program is run plainly, with every fast path off (`options(check = 1)`
before each line), through eval(quote(...)), with the internal checks on
(S_DEBUG) and on a second build; the outputs that differ from the plain one
(filtered as fuzz_eval/run.py filters them: the checking run's own reports
and the order of a block of warnings do not count), a failing exit status,
a time-out or a sanitizer report keep the program as bad_SEED.* in $FUZZ_OUT
(default /tmp/fuzz_lists).

Usage: run.py BUILD BASE_BUILD FIRST_SEED LAST_SEED [JOBS [STATEMENTS]]
BASE_BUILD may be "-" for no second build.
"""
import os
import sys
import subprocess
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
os.environ.setdefault("FUZZ_OUT", "/tmp/fuzz_lists")
sys.path.insert(0, os.path.join(HERE, "..", "fuzz_eval"))
import run as fe   # noqa: E402  (fuzz_eval's runner, filter and suspect pattern)


def gen(seed, n, form):
    return subprocess.run(["/usr/bin/python3", HERE + "/lists_gen.py", str(seed), str(n)] + ([form] if form else []),
                          stdout=subprocess.PIPE, check=True).stdout.decode()


def one(build, base, seed, n):
    plain, evalp = gen(seed, n, None), gen(seed, n, "eval")
    runs = {"plain": fe.run(plain, False, build),
            "check1": fe.run(plain, True, build),
            "eval": fe.run(evalp, False, build),
            "sdebug": fe.run(plain, False, build, extra_env={"S_DEBUG": "1"})}
    if base:
        runs["base"] = fe.run(plain, False, base)
    bad = []
    ref = runs["plain"][0]
    for tag, (out, rc) in runs.items():
        if tag != "plain" and not fe.same(ref, out):
            bad.append("diff_" + tag)
        if rc != 0:
            bad.append("rc_%s=%d" % (tag, rc))
        m = fe.SUSPECT.search(out)
        if m:
            bad.append("suspect_%s:%s" % (tag, m.group(0)))
    if bad:
        o = fe.OUT
        open("%s/bad_%d.S" % (o, seed), "w").write(plain)
        open("%s/bad_%d.eval.S" % (o, seed), "w").write(evalp)
        for tag, (out, rc) in runs.items():
            open("%s/bad_%d.%s" % (o, seed, tag), "w").write(out)
    return seed, bad


if __name__ == "__main__":
    build = os.path.abspath(sys.argv[1])
    base = None if sys.argv[2] == "-" else os.path.abspath(sys.argv[2])
    lo, hi = int(sys.argv[3]), int(sys.argv[4])
    nj = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    n = int(sys.argv[6]) if len(sys.argv) > 6 else 40
    os.makedirs(fe.OUT, exist_ok=True)
    nbad = 0
    with ThreadPoolExecutor(nj) as ex:
        for seed, bad in ex.map(lambda s: one(build, base, s, n), range(lo, hi)):
            if bad:
                nbad += 1
                print(seed, bad, flush=True)
    print("done %d..%d: %d bad" % (lo, hi, nbad), flush=True)
