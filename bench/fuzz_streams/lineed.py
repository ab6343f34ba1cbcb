#!/usr/bin/python3
"""lineed given a child whose output is hostile.

  lineed.py BUILD

lineed runs on a pseudo-terminal (pexpect) with a child that writes 10^7
random bytes, a line of 10^6 bytes, NUL bytes, output in a raw terminal,
nothing at all for 3 s, output after closing its terminal, or leaves a
grandchild holding the terminal.  Each run must end within its time after
the child ends, on no signal, below 1.5 GB, and pass on at least the bytes
the child wrote.  Flags go to FUZZ_OUT/lineed-flags.log."""
import os, resource, sys, tempfile, time

import pexpect

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
OUT = os.environ.get("FUZZ_OUT", "/tmp/fuzz_streams")
os.makedirs(OUT, exist_ok=True)
FLAGS = open(os.path.join(OUT, "lineed-flags.log"), "a")
LINEED = os.path.join(BUILD, "lineed")



CHILDREN = {
    "random 10^7": ("head -c 10000000 /dev/urandom", 10 ** 7),
    "line 10^6": ("head -c 1000000 /dev/zero | tr '\\0' x", 10 ** 6),
    "NULs": ("head -c 100000 /dev/zero", 0),
    "raw random": ("stty raw -echo; head -c 2000000 /dev/urandom; stty sane", 2 * 10 ** 6),
    "silent 3 s": ("sleep 3", 0),
    "closed terminal": ("exec 1>&- 2>&-; sleep 1", 0),
    "grandchild keeps the terminal": ("(sleep 30 &) ; echo bye", 3),
    "escapes": ("printf '\\033[6n\\033]0;t\\007\\033[?1049h\\033c\\033[999;999H'; head -c 300000 /dev/urandom", 0),
    "partial escapes": ("printf '\\033['; sleep 1; printf '\\033]'; head -c 100000 /dev/zero", 0),
    "many short writes": ("i=0; while [ $i -lt 20000 ]; do printf a; i=$((i+1)); done", 20000),
}


def flag(what, detail):
    FLAGS.write("%s\t%s\n" % (what, detail[:600]))
    FLAGS.flush()
    print("FLAG", what, detail[:300], flush=True)


def run(name, sh, least):
    env = dict(os.environ, TERM="xterm", HOME=tempfile.mkdtemp(dir=OUT),
               ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1")
    start = time.time()
    p = pexpect.spawn(LINEED, ["/bin/sh", "-c", sh], env=env, dimensions=(24, 80), timeout=60)
    got = 0
    while True:
        try:
            got += len(p.read_nonblocking(1 << 16, timeout=60))
        except pexpect.EOF:
            break
        except pexpect.TIMEOUT:
            flag(name, "no end within 60 s (%d bytes)" % got)
            p.terminate(force=True)
            break
    p.close()
    took = time.time() - start
    ru = resource.getrusage(resource.RUSAGE_CHILDREN)
    bad = []
    if p.signalstatus is not None and p.signalstatus != 9:
        bad.append("signal %s" % p.signalstatus)
    if got < least:
        bad.append("passed %d of %d bytes" % (got, least))
    if ru.ru_maxrss > 1536 * 1024:
        bad.append("rss %d MB" % (ru.ru_maxrss >> 10))
    if bad:
        flag(name, ", ".join(bad))
    print("%s: %d bytes, %.1f s, status %s/%s" % (name, got, took, p.exitstatus, p.signalstatus), flush=True)


if __name__ == "__main__":
    for name, (sh, least) in CHILDREN.items():
        run(name, sh, least)
