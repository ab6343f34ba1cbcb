#!/usr/bin/env python3
"""Ctrl-C during calls given a huge count (2^31 - 1): the genetic searches
of cov.mve and lmRob.mm (births, immigrants, random candidates, marriages)
and the integrals of qtukey (once given 2^31 - 1 means; now for 10^5
degrees of freedom in turn, for huge counts of means take it a fraction
of a second), hours of work that once ran on deaf to the interrupt: each
is answered, the assignment is not made, and the session goes on to the
next.

    interrupted_counts.py <Vorel> <SHOME>
"""
import os
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'common'))
from engine_session import finish, read_until, start_engine  # noqa: E402

vorel, shome = sys.argv[1], sys.argv[2]
BIG = 'as.integer(2147483647)'
CALLS = ['cov.mve(x, births = %s)' % BIG,
         'cov.mve(x, immigrants = %s)' % BIG,
         'lmRob.mm(x, y, nrand = %s)' % BIG,
         'lmRob.mm(x, y, nmar = %s)' % BIG,
         'qtukey(0.95, 3, seq(1.5, by = 1, length = 100000))']
# Generous for the address-checked build; before the change no interrupt
# was ever answered.
LIMIT = 20.0

with tempfile.TemporaryDirectory() as work:
    p = start_engine(vorel, shome, work)
    p.stdin.write(b'x <- c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5.0, 9.9, 7.3, 0.6, 3.8, 2.2)\n'
                  b'y <- c(2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2, 2.5, 1.0)\n')
    out = b''
    for k, call in enumerate(CALLS):
        start = b'searching %d\n' % k
        p.stdin.write(b'{ cat("searching %d\\n"); z%d <- %s; cat("finished\\n") }\n' % (k, k, call.encode()))
        p.stdin.flush()
        out = read_until(p, out, start, 120)
        if start not in out:
            p.kill()
            p.communicate()
            sys.exit('%s did not start: %r' % (call, out))
        # well inside the compiled search (the S code before it takes
        # milliseconds)
        time.sleep(1.0)
        sent = time.monotonic()
        p.send_signal(signal.SIGINT)
        mark = out.count(b'Interrupt') + 1
        deadline = sent + LIMIT
        while out.count(b'Interrupt') < mark and time.monotonic() < deadline:
            out = read_until(p, out, b'\x00', 0.2)
        if out.count(b'Interrupt') < mark:
            p.kill()
            p.communicate()
            sys.exit('%s: the interrupt was not answered in %.0f s: %r' % (call, LIMIT, out))
    p.stdin.write(b'cat(exists("z0"), exists("z1"), exists("z2"), exists("z3"), exists("z4"), "\\n")\n')
    # and they work as before (the 5% point of the range of 3 means with 10
    # degrees of freedom is 3.877 in the published tables)
    p.stdin.write(b'cat(length(cov.mve(x)$cov), length(lmRob.mm(x, y)$coef), round(qtukey(0.95, 3, 10), 3), "\\n")\n')
    want = ''.join('searching %d\nInterrupt\n' % k for k in range(len(CALLS))) + 'FALSE FALSE FALSE FALSE FALSE \n1 2 3.877 \n'
    finish(p, out, want, 300)
