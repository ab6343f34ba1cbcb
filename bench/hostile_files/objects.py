#!/usr/bin/python3
"""Damaged objects in the working data: a generator and driver (not run by ctest).

Builds a working database of a few objects with the engine, then for each
object and each damage (cut at every offset, a run of zero bytes, each
aligned 8-byte word set to a huge, negative or zero count, a wrong type
word) starts a session on a copy and reads every object: objects(), ls(),
get() of each name, printing each one.  A session must end normally, no
"Internal error", no signal; the undamaged objects must print as before;
the damaged one must give an error naming it or print a value (reported
when it differs from the original for a cut file, which can never hold the
whole object).

    bench/hostile_files/objects.py [BUILD]   (BUILD defaults to build/)
"""
import os, shutil, sys, tempfile
import harness

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
engine, env = harness.engine_of(build)

MAKE = """a <- 1:10
b <- list(x = 1, y = "s")
f <- function(x) x + 1
m <- matrix(1:6, 2, dimnames = list(c("r1", "r2"), NULL))
ch <- c("ab", "cd", NA)
d <- c(1.5, NA, -2)
"""
NAMES = ["a", "b", "f", "m", "ch", "d"]
READ = "objects()\nls()\n" + "".join('print(get("%s"))\n' % n for n in NAMES) + \
       "".join("%s\n" % n for n in NAMES) + 'exists("a")\n'


def session(folder, text, timeout=20):
    return harness.session(engine, env, folder, text, timeout)


def main():
    base = tempfile.mkdtemp(prefix="hostile-objects-")
    good = os.path.join(base, "good")
    os.makedirs(os.path.join(good, ".Data"))
    session(good, MAKE)
    ref = {}
    for n in NAMES:
        rc, out = session(good, 'print(get("%s"))\n' % n)
        ref[n] = out
    faults = 0
    runs = 0
    for victim in NAMES:
        path = os.path.join(good, ".Data", victim)
        data = open(path, "rb").read()
        damages = []
        for cut in range(0, len(data)):
            damages.append(("cut %d" % cut, data[:cut]))
        for off in range(0, len(data) - 7, 4):
            for word, tag in ((b"\xff" * 7 + b"\x7f", "huge"), (b"\xff" * 8, "-1"),
                              (b"\0" * 8, "zero"), ((1 << 40).to_bytes(8, "little"), "2^40")):
                damages.append(("%s at %d" % (tag, off), data[:off] + word + data[off + 8:]))
        damages.append(("zeroed", b"\0" * len(data)))
        for what, bytes_ in damages:
            runs += 1
            work = os.path.join(base, "w")
            shutil.rmtree(work, ignore_errors=True)
            shutil.copytree(good, work)
            open(os.path.join(work, ".Data", victim), "wb").write(bytes_)
            before = {n: open(os.path.join(work, ".Data", n), "rb").read() for n in NAMES}
            rc, out = session(work, READ)
            bad = harness.faults(rc, out, ("Internal error", "AddressSanitizer", "Segmentation", "Abort", "signal"))
            for n in NAMES:
                if n == victim:
                    continue
                rc2, o2 = session(work, 'print(get("%s"))\n' % n)
                if o2 != ref[n]:
                    bad.append("%s changed" % n)
            rcv, ov = session(work, 'print(get("%s"))\n' % victim)
            if what.startswith("cut") and "Problem" not in ov and ov != ref[victim]:
                bad.append("cut file read silently as another value")
            if what.startswith("cut") and "Problem" in ov and ("\"%s\"" % victim) not in ov and victim not in ov:
                bad.append("error does not name the object")
            after = {n: open(os.path.join(work, ".Data", n), "rb").read() for n in NAMES}
            for n in NAMES:
                if after[n] != before[n]:
                    bad.append("file %s changed by reading" % n)
            if bad:
                faults += 1
                print("%s %s: %s" % (victim, what, "; ".join(bad)))
                print("   " + ov.strip().replace("\n", "\n   ")[:400])
    print("%d runs, %d with faults" % (runs, faults))
    shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
