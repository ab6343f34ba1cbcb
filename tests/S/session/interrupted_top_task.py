#!/usr/bin/env python3
"""A call typed at the prompt and interrupted: the exit expression it set in
the task's frame runs once on the way back to the prompt (it was dropped
with the frame), and the session goes on.

    interrupted_top_task.py <Vorel> <SHOME>
"""
import os
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'common'))
from engine_session import finish, read_until, start_engine  # noqa: E402

vorel, shome = sys.argv[1], sys.argv[2]


with tempfile.TemporaryDirectory() as work:
    p = start_engine(vorel, shome, work)
    p.stdin.write(b'{ on.exit(cat("cleaned up\\n")); cat("looping\\n"); repeat NULL }\n')
    p.stdin.flush()
    out = read_until(p, b'', b'looping\n', 120, step=1)
    if b'looping\n' not in out:
        p.kill()
        p.wait()
        sys.exit('the loop did not start: %r' % out)
    p.send_signal(signal.SIGINT)
    out = read_until(p, out, b'Interrupt', 120, step=1)
    p.stdin.write(b'cat("next task\\n")\n')
    want = 'looping\nInterrupt\ncleaned up\nnext task\n'
    finish(p, out, want, 120)
