"""Ctrl-C while brushing and spinning in a motif() window: the interrupt
reaches the window program, which answers that it was interrupted and goes
back to its command loop; the engine ends the call as interrupted and the
device goes on drawing.  Before, the engine also said "Mismatch: wanted 'b',
got 'B' (you should shut down this graphics device)", as if the device were
out of step."""
import os
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import BUILD, Checks  # noqa: E402
from xserver import Xvfb, program_pid, PAUSE, EVENTS  # noqa: E402
from window_session import Session  # noqa: E402

c = Checks()
work = tempfile.mkdtemp(prefix="vorel-intr-")
os.mkdir(os.path.join(work, ".Data"))
x = Xvfb()
s = None
try:
    env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=work, DISPLAY=x.display)
    env.pop("BATCH", None)
    s = Session(env, work)
    out = s.say('motif()\nplot(1:3)')
    c.ok("device opened", "rror" not in out and "roblem" not in out, out)
    pid = program_pid(s.p.pid)
    for call in ('spin(cbind(1:5, 2:6, 3:7))', 'brush(cbind(1:5, 2:6, 3:7))'):
        s.n += 1
        s.send('%s\ncat("@@%d@@\\n")\n' % (call, s.n))
        x.quiet(pid, PAUSE | EVENTS)
        os.kill(pid, signal.SIGINT)  # what the terminal's Ctrl-C sends the program (the engine ignores it meanwhile)
        out = s.wait(30)
        c.ok("%s: the call ends" % call, "@@%d@@" % s.n in out, out)
        c.ok("%s: no mismatch" % call, "Mismatch" not in out and "shut down" not in out, out)
        out = s.say('plot(1:3)\ncat("drawn", par("usr")[2], "\\n")')
        c.ok("%s: the device draws on" % call, "drawn" in out and "died" not in out and "roblem" not in out, out)
    c.eq("engine status", s.close(), 0)
    s = None
finally:
    if s is not None:
        s.p.kill()
        s.p.wait()
    x.close()
    shutil.rmtree(work, ignore_errors=True)
c.close()
