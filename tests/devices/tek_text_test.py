"""Vertical text on the Tektronix terminals, as a user sees the y axis of
plot(1:10) drawn by the engine: the upright characters of a label stacked
downward from the first one, the label centred on its tick."""
import atexit
import shutil
import os
import subprocess
import tempfile

from devlib import BUILD, Checks

c = Checks()
CELL_Y = 53           # character cell height in rasters
REF_Y = 7.0 / 36      # reference point of a character in its cell


def decode(data, extra):
    """The moves, lines and characters of a terminal stream, written from the
    terminal's address format: high y, [extra,] low y, high x, low x, with
    bytes left out keeping their old values."""
    out, graph, first, prev, esc = [], False, True, None, False
    hy = ly = hx = lx = ex = x = y = 0
    for b in data:
        if esc:
            esc = False
            continue
        if b == 27:
            esc = True
            continue
        if b == 29:
            graph, first, prev = True, True, None
            continue
        if b == 31:
            graph = False
            continue
        if b < 32:
            continue
        if not graph:
            out.append(("char", x, y, chr(b)))
            continue
        if b >= 96:
            if prev == "ly" and extra:
                ex = ly
            ly, prev = b - 96, "ly"
        elif b < 64:
            if prev == "ly":
                hx = b - 32
            else:
                hy = b - 32
            prev = "h"
        else:
            lx, prev = b - 64, "lx"
            x = hx * 128 + lx * 4 + (ex & 3 if extra else 0)
            y = hy * 128 + ly * 4 + ((ex >> 2) & 3 if extra else 0)
            out.append(("move" if first else "line", x, y))
            first = False
    return out


def run(program, legacy):
    work = tempfile.mkdtemp(prefix="vorel-tek-")
    atexit.register(shutil.rmtree, work, True)
    os.mkdir(os.path.join(work, ".Data"))
    script = ("use.legacy.graphics(T)\n" if legacy else "") + program + "(pause = 0)\nplot(1:10)\ndev.off()\n"
    env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=work)
    r = subprocess.run([os.path.join(BUILD, "Vorel")], input=script.encode(), env=env, cwd=work,
                       capture_output=True, timeout=60)
    return r.stdout.decode(), r.stderr


for program, extra in (("tek4014", True), ("tek4010", False)):
    for legacy in (False, True):
        what = "%s%s" % (program, " legacy" if legacy else "")
        out, err = run(program, legacy)
        c.ok(what + ": no messages", "rror" not in out, out)
        items = decode(err, extra)
        # the y axis: a vertical line at the left; its ticks go left from it
        lines = [(items[i - 1], items[i]) for i in range(1, len(items)) if items[i][0] == "line"]
        left = [(a, b) for a, b in lines if a[2] == b[2] and b[1] < a[1] < 400]
        ticks = [a[2] for a, b in left]
        axis_x = min([b[1] for a, b in left] or [0])
        chars = [i for i in items if i[0] == "char" and i[1] < axis_x]
        c.ok(what + ": y ticks", len(ticks) >= 5, str(ticks))
        c.ok(what + ": y labels", len(chars) >= 6, str(chars))
        if len(ticks) < 5 or len(chars) < 6:
            continue
        top = max(ticks)
        one, zero = chars[-2], chars[-1]
        c.eq(what + ": the label 10 in order", one[3] + zero[3], "10")
        c.eq(what + ": stacked in one column", one[1], zero[1])
        c.ok(what + ": '0' one cell below '1'", abs(one[2] - zero[2] - CELL_Y) <= 4, str((one, zero)))
        centre = (one[2] + zero[2]) / 2 + (0.5 - REF_Y) * CELL_Y
        c.ok(what + ": centred on its tick", abs(centre - top) <= 6, "centre %g, tick %g" % (centre, top))
        # single characters sit on their ticks too
        two = chars[0]
        c.ok(what + ": the label 2 on its tick", abs(two[2] + (0.5 - REF_Y) * CELL_Y - min(ticks)) <= 6,
             "%s, tick %g" % (two, min(ticks)))
c.close()
