"""motif() from S: the engine starts vistarMotif with its toolkit arguments
on a private Xvfb, reads the window's geometry and draws into it."""
import atexit
import shutil
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import Xvfb  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devlib import BUILD, Checks  # noqa: E402

c = Checks()
x = Xvfb()
try:
    work = tempfile.mkdtemp(prefix="vorel-motif-")
    atexit.register(shutil.rmtree, work, True)
    os.mkdir(os.path.join(work, ".Data"))
    script = ('motif("-geometry +0+0 -xrm \'vistarMotif*title: Tovan S\'")\n'
              'cat(get.am(30), get.am(23), get.am(25), "\\n")\n'
              'plot(1:10)\n'
              'dev.off()\n')
    env = dict(os.environ, DISPLAY=x.display, SHOME=os.path.join(BUILD, "shome"), HOME=work)
    r = subprocess.run([os.path.join(BUILD, "Vorel")], input=script.encode(), env=env, cwd=work,
                       capture_output=True, timeout=60)
    out = r.stdout.decode() + r.stderr.decode()
    c.ok("slots from the window", "-1611 800 632" in out, out)
    c.ok("no errors", "rror" not in out, out)
    c.eq("engine status", r.returncode, 0)
finally:
    x.close()
c.close()
