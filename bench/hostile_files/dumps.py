#!/usr/bin/python3
"""Damaged data dumps read by data.restore (not run by ctest).

Writes a dump with the engine's data.dump, then restores copies of it cut
at every byte, with each count line made huge, negative, fractional or not
a number, each line dropped, and with a NUL byte or lone bytes 0x80-0xFF put
in; each restore runs in a fresh working database holding an object "keep"
that the dump does not name.  A session must end normally (no "Internal
error", no signal, within the time limit), "keep" must read back the same,
and a restore that ends in no error must give objects that print.

    bench/hostile_files/dumps.py [BUILD] [--quick]
"""
import os, re, shutil, sys, tempfile
import harness

args = [a for a in sys.argv[1:] if not a.startswith("--")]
build = os.path.abspath(args[0] if args else "build")
quick = "--quick" in sys.argv
engine, env = harness.engine_of(build)

MAKE = """a <- 1:3
b <- list(x = "s", y = c(1.5, NA))
f <- function(x) x + 1
m <- matrix(1:4, 2)
ch <- c("a\\001b", NA, "")
lg <- c(T, NA, F)
data.dump(c("a", "b", "f", "m", "ch", "lg"), file = "seed.dump")
"""


def session(folder, text, timeout=20):
    return harness.session(engine, env, folder, text, timeout)


def variants(data):
    lines = data.split(b"\n")
    out = []
    step = 7 if quick else 1
    for cut in range(0, len(data), step):
        out.append(("cut %d" % cut, data[:cut]))
    for i, l in enumerate(lines):
        if re.fullmatch(rb"-?\d+", l):
            for v in (b"999999999999", b"-1", b"0", b"2.5", b"x", b"1e300", b"9223372036854775807"):
                out.append(("line %d = %s" % (i + 1, v.decode()), b"\n".join(lines[:i] + [v] + lines[i + 1:])))
        if i > 0:
            out.append(("line %d dropped" % (i + 1), b"\n".join(lines[:i] + lines[i + 1:])))
    for i in range(1, len(lines), 3 if quick else 1):
        for bad in (b"\0", b"\x80", b"\xff\xfe"):
            l = lines[i]
            out.append(("line %d + %r" % (i + 1, bad), b"\n".join(lines[:i] + [l[:1] + bad + l[1:]] + lines[i + 1:])))
    out.append(("CR line ends", data.replace(b"\n", b"\r")))
    out.append(("CRLF line ends", data.replace(b"\n", b"\r\n")))
    return out


def main():
    base = tempfile.mkdtemp(prefix="hostile-dumps-")
    seed_dir = os.path.join(base, "seed")
    os.makedirs(os.path.join(seed_dir, ".Data"))
    session(seed_dir, MAKE)
    data = open(os.path.join(seed_dir, "seed.dump"), "rb").read()
    work = os.path.join(base, "w")
    faults = runs = 0
    for what, bytes_ in variants(data):
        runs += 1
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(os.path.join(work, ".Data"))
        session(work, 'keep <- c(k = 7)\n')
        keep = open(os.path.join(work, ".Data", "keep"), "rb").read()
        open(os.path.join(work, "x.dump"), "wb").write(bytes_)
        rc, out = session(work, 'data.restore("x.dump")\nfor(n in c("a", "b", "f", "m", "ch", "lg")) if(exists(n)) print(get(n))\nkeep\n')
        bad = harness.faults(rc, out, ("Internal error", "AddressSanitizer", "Segmentation", "runtime error"))
        if open(os.path.join(work, ".Data", "keep"), "rb").read() != keep:
            bad.append("keep changed")
        rc2, o2 = session(work, "keep\n")
        if "7" not in o2:
            bad.append("keep unreadable")
        if bad:
            faults += 1
            print("%s: %s" % (what, "; ".join(bad)))
            print("   " + out.strip().replace("\n", "\n   ")[:600])
    print("%d runs, %d with faults" % (runs, faults))
    shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
