"""brush() from S on vistarMotif: a button-1 drag over two points and a click
on "quit" return those rows to the engine."""
import atexit
import shutil
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import Xvfb, program_pid, PAUSE, EVENTS  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devlib import BUILD, Checks  # noqa: E402

c = Checks()
H = 632
BG = (253, 253, 253)


def scaled(vals, low, high):
    m, M = min(vals), max(vals)
    pad = (M - m) * 0.025 or 1
    m, M = m - pad, M + pad
    return [int((high - low) / (M - m) * v + (M * low - m * high) / (M - m)) for v in vals]


x = Xvfb()
try:
    work = tempfile.mkdtemp(prefix="vorel-motif-")
    atexit.register(shutil.rmtree, work, True)
    os.mkdir(os.path.join(work, ".Data"))
    xs = [1, 2, 3, 4, 5, 6]
    ys = [1, 5, 2, 6, 3, 4]
    script = ('motif("-geometry +0+0")\n'
              'cat("slot", get.am(21), get.am(23), get.am(25), "\\n")\n'
              'm <- cbind(c(%s), c(%s))\n'
              'b <- brush(m, spin = F)\n'
              'cat("chosen", unlist(b), "\\n")\n'
              'dev.off()\n' % (",".join(map(str, xs)), ",".join(map(str, ys))))
    env = dict(os.environ, DISPLAY=x.display, SHOME=os.path.join(BUILD, "shome"), HOME=work)
    p = subprocess.Popen([os.path.join(BUILD, "Vorel")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, env=env, cwd=work)
    p.stdin.write(script.encode())
    p.stdin.close()
    line = b""
    while b"slot" not in line:
        line = p.stdout.readline()
        if not line:
            break
    v, right, top = [int(float(t)) for t in line.split()[1:4]]
    F = int((min(right, top) - 4 * v - 19) / 1.05)
    G = int(0.05 * F)
    L, R = G + 3 * v + 10, G + 3 * v + 10 + F
    B = top - 10 - (F + G)
    T = B + F
    sx, sy = scaled(xs, L + 1, R - 1), scaled(ys, B + 1, T - 1)
    cid = x.window("Tovan")
    pid = program_pid(p.pid)
    x.quiet(pid, PAUSE | EVENTS)  # brushing: the loop polls the pointer
    # the canvas: the child window of the size of the device region
    tree = x.run("xwininfo", "-tree", "-id", str(cid)).stdout.decode().splitlines()
    canvas = next(int(t.split()[0], 16) for t in tree if "%dx%d" % (right, top) in t)

    def move(ux, uy, *extra):
        x.run("xdotool", "mousemove", "--window", str(canvas), str(ux), str(H - uy), *extra)
        x.quiet(pid)

    move(sx[3], sy[3], "mousedown", "1")
    move(sx[0], sy[0])
    move(sx[0], sy[0], "mouseup", "1")
    im = x.settled(canvas, pid, calls=PAUSE | EVENTS)
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "engine_brush.png"))
    col = right - 3
    edges = [yy for yy in range(0, H // 2) if im.getpixel((col, yy)) != BG]
    # the quit box is the topmost box at the right edge: its top edge, then its bottom edge
    bottom = next((b for a, b in zip(edges, edges[1:]) if b - a > 1), 0)
    quit_y = (edges[0] + bottom) // 2 if edges else 0
    move(col - 10, H - quit_y, "mousedown", "1")
    move(col - 10, H - quit_y, "mouseup", "1")
    p.wait(timeout=30)
    out = (line + p.stdout.read()).decode()
    c.ok("brush(m) returns the rows, ascending", "chosen 1 4" in out, out)
    c.eq("engine status", p.returncode, 0)
finally:
    x.close()
c.close()
