"""The X server of a motif() device goes away (the user logs out, an ssh
display is lost): at idle and in the middle of a run of drawing commands.
The window program ends at once (no spin, no core), the engine's next plot
says the device died, dev.off() removes it, another device opens on another
display, a display that cannot be opened leaves the session going, and no
device program is left behind."""
import os
import sys
import shutil
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import BUILD, Checks  # noqa: E402
from xserver import Xvfb, alive, program_pid  # noqa: E402
from window_session import Session  # noqa: E402

c = Checks()
DIED = "Current graphics device died: remove it with dev.off()"


def ended(pid, timeout=10):
    """Whether program pid has ended (or is a zombie awaiting its parent) within timeout seconds."""
    end = time.time() + timeout
    while time.time() < end:
        if not alive(pid):
            return True
        time.sleep(0.02)
    return False


def children(parent):
    """The live device programs started by process parent."""
    found = []
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    st = f.read()
            except OSError:
                continue
            rest = st[st.rindex(")") + 2:].split()
            if int(rest[1]) == parent and rest[0] != "Z" and "vistarMotif" in st[:st.rindex(")")]:
                found.append(int(d))
    return found


work = tempfile.mkdtemp(prefix="vorel-gone-")
os.mkdir(os.path.join(work, ".Data"))
a, b = Xvfb(), Xvfb()
s = None
try:
    env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=work, DISPLAY=a.display)
    env.pop("BATCH", None)
    s = Session(env, work)

    # the server goes away while the device is idle
    out = s.say('motif()\nplot(c(0, 1), c(0, 1))')
    c.ok("device opened", "rror" not in out and "roblem" not in out, out)
    pid = program_pid(s.p.pid)
    a.crash()
    c.ok("idle: the window program ends with its display", ended(pid))
    out = s.say('points(0.5, 0.5)')
    c.ok("idle: the next plot says the device died", DIED in out, out)
    out = s.say('dev.off()\ncat("cur", dev.cur(), "\\n")')
    c.ok("idle: dev.off() removes it", "cur 1" in out and "roblem" not in out, out)

    # the server goes away in the middle of a run of drawing commands
    out = s.say('motif("-display %s")\nplot(c(0, 1), c(0, 1))' % b.display)
    c.ok("a new device on another display", "rror" not in out and "roblem" not in out, out)
    pid = program_pid(s.p.pid)
    s.n += 1
    s.send('for(i in 1:1000000) points(runif(100), runif(100))\ncat("@@%d@@\\n")\n' % s.n)
    time.sleep(0.5)
    b.crash()
    c.ok("busy: the window program ends with its display", ended(pid))
    out = s.wait(60)
    c.ok("busy: the drawing stops with the device's death", DIED in out, out)
    out = s.say('dev.off()\ncat("cur", dev.cur(), "\\n")')
    c.ok("busy: dev.off() removes it", "cur 1" in out and "roblem" not in out, out)

    # a display that cannot be opened: the device never starts, the session goes on
    out = s.say('motif("-display :99999")\nplot(1:3)\ndev.off()\ncat("cur", dev.cur(), "\\n")')
    c.ok("no display: the device says it could not start", "X11 driver could not start." in out, out)
    c.ok("no display: dev.off() removes it", "cur 1" in out, out)
    c.eq("no device program left", children(s.p.pid), [])
    out = s.say('cat("still", 1 + 1, "\\n")')
    c.ok("the session goes on", "still 2" in out, out)
    c.eq("engine status", s.close(), 0)
    s = None
finally:
    if s is not None:
        s.p.kill()
        s.p.wait()
    a.close()
    b.close()
    shutil.rmtree(work, ignore_errors=True)
c.close()
