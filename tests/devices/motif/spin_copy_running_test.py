"""Graph -> Copy while spin() runs: the copy shows the view of the moment,
the spin goes on in the main window (a held button rotates it there, the
copy stays as it was), a redraw of the main window during the spin keeps
the exclusive-or drawing in step ("reset axes" gives the first picture
again), and "quit" ends the spin, after which the engine answers its next
command.  Before, the copy's exposure left it the current window: the spin
went on drawing into the copy and read the pointer in the copy's scale, so
the main window's view no longer moved, "quit" could not be hit and the
engine waited for ever; and a copy showed the first view, not the current
one.  (With no window manager a copy opens over the main window's top left
corner, which a screenshot of the main window shows black.)"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import BUILD, Checks  # noqa: E402

if not all(shutil.which(t) for t in ("Xvfb", "xdotool", "xwd", "convert")):
    print("skipped: Xvfb, xdotool, xwd or convert is not installed")
    sys.exit(0)

from xserver import Xvfb, program_pid, PAUSE, EVENTS  # noqa: E402
from window_session import Session, canvas, W, H  # noqa: E402

c = Checks()
BG = (253, 253, 253)
work = tempfile.mkdtemp(prefix="vorel-spinrun-")
os.mkdir(os.path.join(work, ".Data"))
shots = os.environ.get("MOTIF_SHOTS")
x = Xvfb()
s = None


def inked(im, box):
    l, t, r, b = box
    return sum(im.getpixel((i, j)) != BG for i in range(l, r) for j in range(t, b))


def solid(im):
    """The cells of 6 x 6 pixels that are all black: points, lines and labels make none."""
    w, h = im.size
    return sum(all(im.getpixel((i + a, j + b)) == (0, 0, 0) for a in range(6) for b in range(6))
               for i in range(0, w - 5, 6) for j in range(0, h - 5, 6))


def copy_from_menu(top, cid, pid, where):
    """Graph -> Copy with the pointer left in the main window's canvas at where (so that it enters
    no other window): the id of the new copy."""
    before = set(x.run("xdotool", "search", "--name", "^Tovan : Copy$").stdout.split())
    x.run("xdotool", "mousemove", "--window", str(top), "20", "12", "click", "1")
    x.quiet(pid)
    x.run("xdotool", "mousemove", "--window", str(cid), str(where[0]), str(where[1]))
    x.quiet(pid)
    x.run("xdotool", "key", "c")
    for _ in range(300):
        now = set(x.run("xdotool", "search", "--onlyvisible", "--name", "^Tovan : Copy$").stdout.split())
        if now - before:
            return int((now - before).pop())
        x.run("sleep", "0.1")
    raise AssertionError("no copy window")


def save(im, name):
    if shots:
        im.save(os.path.join(shots, name))


try:
    env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=work, DISPLAY=x.display)
    env.pop("BATCH", None)
    s = Session(env, work)
    out = s.say('motif("-geometry +0+0")\ncat("slots", get.am(20), get.am(21), "\\n")')
    cw, ch = [int(v) for v in s.values(out, "slots")]
    pid = program_pid(s.p.pid)
    top = x.window("Tovan")
    cid = canvas(x, top)
    s.n += 1
    s.send('spin(cbind(c(1, 5, 2, 4, 3), c(3, 1, 4, 2, 5), c(2, 2, 5, 1, 4)))\ncat("@@%d@@\\n")\n' % s.n)
    x.quiet(pid, PAUSE | EVENTS)
    first = x.settled(cid, pid, calls=PAUSE | EVENTS)
    save(first, "running_first.png")

    # There is no window manager: a copy opens where the main window is, over its top left
    # corner (400 x 366 pixels of the canvas), until it is moved away.
    copy1 = copy_from_menu(top, cid, pid, (600, 550))
    x.quiet(pid, PAUSE | EVENTS)
    im1 = x.settled(copy1, pid, calls=PAUSE | EVENTS)
    save(im1, "running_copy1.png")
    w1, h1 = im1.size
    c.ok("the copy shows the view", inked(im1, (0, 40, w1 // 2, h1 - 60)) > 20)
    main1 = x.settled(cid, pid, calls=PAUSE | EVENTS)
    c.ok("the main window's view is as before outside the copy",
         main1.crop((400, 0, W, H)).tobytes() == first.crop((400, 0, W, H)).tobytes())

    # a button held in the main window, left of the controls and beside the copy, rotates the
    # cloud there; the copy stays as it was
    x.run("xdotool", "mousemove", "--window", str(cid), "500", "450", "mousedown", "1")
    x.run("sleep", "1.5")
    x.run("xdotool", "mousemove", "--window", str(cid), "500", "450", "mouseup", "1")
    x.quiet(pid, PAUSE | EVENTS)
    main2 = x.settled(cid, pid, calls=PAUSE | EVENTS)
    c.ok("a held button rotates the main window's view",
         main2.crop((400, 0, W, H)).tobytes() != main1.crop((400, 0, W, H)).tobytes())
    im1b = x.settled(copy1, pid, calls=PAUSE | EVENTS)
    c.ok("the copy stays as it was", im1b.tobytes() == im1.tobytes())

    # moved away, the copy uncovers the main window, which shows the spin whole
    x.run("xdotool", "windowmove", str(copy1), "820", "0")
    x.quiet(pid, PAUSE | EVENTS)
    main3 = x.settled(cid, pid, calls=PAUSE | EVENTS)
    save(main3, "running_main3.png")
    c.eq("no black area in the main window", solid(main3), 0)
    c.ok("the main window shows the view", inked(main3, (0, 0, 400, 366)) > 20)

    # and goes on spinning after that redraw
    x.run("xdotool", "mousemove", "--window", str(cid), "500", "450", "mousedown", "1")
    x.run("sleep", "1")
    x.run("xdotool", "mousemove", "--window", str(cid), "500", "450", "mouseup", "1")
    x.quiet(pid, PAUSE | EVENTS)
    main4 = x.settled(cid, pid, calls=PAUSE | EVENTS)
    c.ok("a held button rotates the view after the redraw", main4.tobytes() != main3.tobytes())

    # a second copy (from the main window's menu, over its corner again) shows the view of now
    copy2 = copy_from_menu(top, cid, pid, (600, 550))
    x.quiet(pid, PAUSE | EVENTS)
    im2 = x.settled(copy2, pid, calls=PAUSE | EVENTS)
    save(im2, "running_copy2.png")
    c.ok("the second copy shows the rotated view", im2.tobytes() != im1.tobytes())

    # "reset axes" brings back the first picture exactly: the exclusive-or drawing of the main
    # window's view is still in step with what it shows
    # (its middle, down from the top: quit 4h, up h + 9 ch to the foot of down, speed and bigger
    # 2h each, smaller 2 + h, reset axes ch + h / 2, with h = 3 ch / 2)
    h = 3 * ch // 2
    rx, ry = W - 8 * cw, 4 * h + h + 9 * ch + 4 * h + 2 + h + ch + h // 2
    x.run("xdotool", "mousemove", "--window", str(cid), str(rx), str(ry), "mousedown", "1")
    x.quiet(pid)
    x.run("xdotool", "mouseup", "1")
    x.quiet(pid, PAUSE | EVENTS)
    x.run("xdotool", "mousemove", "--window", str(cid), "500", "450")
    x.quiet(pid, PAUSE | EVENTS)
    main5 = x.settled(cid, pid, calls=PAUSE | EVENTS)
    save(main5, "running_main5.png")
    for box in ((400, 0, W, H), (0, 366, 400, H)):
        c.ok("reset axes: the first picture again in %r" % (box,), main5.crop(box).tobytes() == first.crop(box).tobytes())

    # "quit": from right - 13 cw to right - 3 cw, from top - 4h to top - 3h (h = 1.5 ch), in device units
    qx, qy = W - 8 * cw, int(3.5 * 1.5 * ch)
    x.run("xdotool", "mousemove", "--window", str(cid), str(qx), str(qy), "mousedown", "1")
    x.quiet(pid)
    x.run("xdotool", "mousemove", "--window", str(cid), str(qx), str(qy), "mouseup", "1")
    out = s.wait(30)
    c.ok("quit ends the spin", "@@%d@@" % s.n in out, out)
    out = s.say('plot(1:3)\ncat("next", 1 + 1, "\\n")', timeout=30)
    c.ok("the engine's next command is answered", "next 2" in out, out)
    c.eq("engine status", s.close(), 0)
    s = None
finally:
    if s is not None:
        s.p.kill()
        s.p.wait()
    x.close()
    shutil.rmtree(work, ignore_errors=True)
c.close()
