"""How the engine closes a device program: after 'W' and 'X' (the program
has finished its file) the engine closes the command pipe, and the program
ends by itself at the end of its commands with status 0, at dev.off() and
at the end of the session alike.  A program that stays after its commands
end is killed after a short wait, so closing never hangs."""
import os
import subprocess
import time

from devlib import BUILD, Checks, tempdir

c = Checks()

# The launcher the engine runs (VOREL_RUNDEV): the real one, and then a line
# with the program's exit status.  A launcher killed by the engine writes no
# line.
LAUNCHER = """#!/bin/sh
"%s" "$1"
echo "$(basename "$1") $?" >> status.log
%s
"""


def session(script, after=""):
    work = tempdir()
    os.mkdir(os.path.join(work, ".Data"))
    launcher = os.path.join(work, "launcher")
    with open(launcher, "w") as f:
        f.write(LAUNCHER % (os.path.join(BUILD, "RUNDEV"), after))
    os.chmod(launcher, 0o755)
    env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=work, VOREL_RUNDEV=launcher)
    env.pop("BATCH", None)
    start = time.time()
    r = subprocess.run([os.path.join(BUILD, "Vorel")], input=script.encode(), env=env, cwd=work,
                       capture_output=True, timeout=120)
    took = time.time() - start
    log = os.path.join(work, "status.log")
    lines = open(log).read().split("\n")[:-1] if os.path.exists(log) else []
    return work, lines, took, r


def read(work, name):
    with open(os.path.join(work, name), "rb") as f:
        return f.read()


# dev.off() of each file program, then one left open at q()
work, lines, took, r = session('ps.file("a.ps")\nplot(1:3)\ndev.off()\n'
                               'laserjet.file("a.pcl", resolution = 75)\nplot(1:3)\ndev.off()\n'
                               'tek4014(pause = 0)\nplot(1:3)\ndev.off()\n'
                               'laserjet.file("b.pcl", resolution = 75)\nplot(1:3)\nq()\n')
c.eq("programs ended by themselves", lines, ["psfiledev 0", "pclfiledev 0", "tek4014dev 0", "pclfiledev 0"])
c.ok("no errors", b"rror" not in r.stderr, r.stderr.decode(errors="replace"))
ps = read(work, "a.ps")
c.ok("PostScript file complete", ps.rstrip().endswith(b"%%EOF"), ps[-40:])
for name in ("a.pcl", "b.pcl"):
    pcl = read(work, name)
    c.ok(name + " complete", pcl.endswith(b"\x1bE") and b"\x1b*t75R" in pcl, pcl[-20:])

# a launcher that stays after its program has ended is killed after the wait
work, lines, took, r = session('ps.file("c.ps")\nplot(1:3)\ndev.off()\n', after="exec sleep 60 > /dev/null 2>&1")
c.eq("the program itself ended", lines, ["psfiledev 0"])
c.ok("closing did not wait for the launcher", took < 20, "%.1f s" % took)
c.ok("file written", read(work, "c.ps").rstrip().endswith(b"%%EOF"))

c.close()
