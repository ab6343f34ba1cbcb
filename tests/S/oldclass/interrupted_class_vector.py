#!/usr/bin/env python3
"""Ctrl-C while a class vector of 2500 names is registered (some seconds of
work): the interrupt is answered within a second, the object keeps its
class, and the session goes on; the same vector set again afterwards gives
the inheritance and dispatch of the whole vector.

    interrupted_class_vector.py <Vorel> <SHOME>
"""
import os
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'common'))
from engine_session import finish, read_until, start_engine  # noqa: E402

vorel, shome = sys.argv[1], sys.argv[2]
N = 2500


with tempfile.TemporaryDirectory() as work:
    p = start_engine(vorel, shome, work)
    p.stdin.write(b'v <- paste("k", 1:%d, sep = ""); x <- 1:2\n' % N)
    p.stdin.write(b'{ cat("registering\\n"); class(x) <- v; cat("registered\\n") }\n')
    p.stdin.flush()
    out = read_until(p, b'', b'registering\n', 120)
    if b'registering\n' not in out:
        p.kill()
        p.wait()
        sys.exit('the registration did not start: %r' % out)
    time.sleep(0.1)
    sent = time.monotonic()
    p.send_signal(signal.SIGINT)
    out = read_until(p, out, b'Interrupt', 120)
    answered = time.monotonic() - sent
    if b'Interrupt' not in out:
        p.kill()
        p.communicate()
        sys.exit('the interrupt was not answered: %r' % out)
    if answered > 1.0:
        sys.exit('the interrupt took %.2f s to be answered' % answered)
    p.stdin.write(b'oldClass(x)\n')
    p.stdin.write(b'class(x) <- v\n')
    p.stdin.write(b'f <- function(x) UseMethod("f"); f.k2000 <- function(x) cat("f.k2000", length(.Class), "\\n")\n')
    p.stdin.write(b'cat(length(oldClass(x)), is(x, "k%d"), extends("k2", "k%d"), extends("k%d", "k2"), extends("k2400", "k2500"), "\\n"); f(x)\n'
                  % (N, N, N))
    want = 'registering\nInterrupt\nNULL\n%d TRUE TRUE FALSE TRUE \nf.k2000 %d \n' % (N, N - 2000 + 1)
    finish(p, out, want, 300)
