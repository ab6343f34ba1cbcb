"""vistarMotif under a private Xvfb: start-up geometry, colour schemes and
the colour-table converter, drawing primitives, the locator, redraws on
exposure and resize, and the close command."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devlib import Device, Checks, identity  # noqa: E402
from xserver import Xvfb, EVENTS  # noqa: E402

c = Checks()
W, H = 800, 632  # the fallback canvas, in pixels and device units


def args(text):
    return [float(ord(ch)) for ch in text]


def hook(dev, code, x, m):
    dev.op("h")
    dev.long(code, len(x))
    dev.floats(x)
    dev.long(m)
    dev.floats([0.0] * m)
    assert dev.byte() == "h"
    n = dev.read_long()
    dev.read_floats(n)
    k = dev.read_long()
    return dev.read_floats(k)


def canvas_id(dev):
    v = hook(dev, 171, [], 2)
    return int(v[0]) * 65536 + int(v[1])


def text(dev, x, y, s, adj):
    b = s.encode()
    dev.op("T")
    dev.long(len(b))
    dev.floats([x, y, adj])
    dev.send(b)
    assert dev.byte() == "T"
    dev.read_floats(2)


def px(x, y, xs=128, ys=128):
    return (x * xs) >> 7, ((H - y) * ys) >> 7


def non_bg(im, box, bg=(253, 253, 253)):
    x0, y0, x1, y1 = box
    return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if im.getpixel((x, y)) != bg]


x = Xvfb("2048x1024x24")
try:
    # ---- start-up, background, colour 2, line types, polygons, text, true colour ----
    d = Device("vistarMotif", env=x.env)
    block = d.start(args("-geometry +0+0"))
    c.eq("device code and region", (block[29], block[22], block[24]), (-1611.0, 800.0, 632.0))
    top = x.window("Tovan")
    cid = canvas_id(d)
    geo = x.run("xwininfo", "-id", str(cid)).stdout.decode()
    c.ok("canvas 800 x 632", "Width: 800" in geo and "Height: 632" in geo, geo)
    d.diff(identity(0, W, 0, H))
    c.eq("E", d.simple("E"), "E")
    d.diff([(10, 2), (8, 1)])
    d.xy("L", [100, 300], [600, 600])
    d.diff([(8, 2)])
    d.xy("L", [100, 300], [580, 580])
    d.diff([(8, 9)])
    d.xy("L", [100, 300], [560, 560])
    d.diff([(10, 3), (8, 1)])
    d.xy("G", [400, 500, 500, 400], [500, 500, 400, 400])
    d.diff([(10, 1), (14, 90)])
    text(d, 600, 300, "HHHHHH", 0.5)
    d.diff([(14, 0), (133, 1), (134, 12), (135, 34), (136, 56), (137, 255)])
    d.xy("L", [100, 300], [200, 200])
    d.diff([(133, 0)])
    # drawing order: a polygon covers the line drawn before it, a line drawn after it lies on top
    d.diff([(10, 2)])
    d.xy("L", [420, 480], [250, 250])
    d.diff([(10, 3)])
    d.xy("G", [410, 490, 490, 410], [240, 240, 260, 260])
    d.diff([(10, 2)])
    d.xy("L", [450, 450], [230, 270])
    pid = d.proc.pid
    im = x.settled(cid, pid)
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "page.png"))
    c.eq("canvas size", im.size, (W, H))
    c.eq("background #FDFDFD", im.getpixel((10, 10)), (0xFD, 0xFD, 0xFD))
    c.eq("colour 2 is #005FBE", im.getpixel(px(200, 600)), (0x00, 0x5F, 0xBE))
    row = "".join("1" if im.getpixel((i, px(0, 580)[1])) != (253, 253, 253) else "0" for i in range(100, 160))
    c.ok("lty 2: 2 on, 4 off", "110000" * 5 in row, row)
    row = "".join("1" if im.getpixel((i, px(0, 560)[1])) != (253, 253, 253) else "0" for i in range(100, 300))
    c.ok("lty 9 is solid", row == "1" * 200, row)
    inside = [im.getpixel(px(x0, y0)) for x0 in (410, 450, 490) for y0 in (410, 450, 490)]
    c.ok("polygon filled in colour 3 (#BE005F)", all(p == (0xBE, 0x00, 0x5F) for p in inside), inside)
    ink = non_bg(im, (560, 200, 640, 380))
    ys = [p[1] for p in ink]
    cy = px(600, 300)[1]
    c.ok("90 degree text centred on its point", ink and abs((min(ys) + max(ys)) / 2 - cy) <= 2, (min(ys), max(ys), cy))
    c.eq("true colour gives the exact RGB", im.getpixel(px(200, 200)), (12, 34, 56))
    c.eq("a polygon covers the earlier line", im.getpixel(px(430, 250)), (0xBE, 0x00, 0x5F))
    c.eq("a later line lies on the polygon", im.getpixel(px(450, 250)), (0x00, 0x5F, 0xBE))

    # ---- exposure: unmap and map redraw the same picture ----
    x.run("xdotool", "windowunmap", "--sync", str(top))
    x.run("xdotool", "windowmap", "--sync", str(top))
    again = x.settled(cid, pid)
    c.ok("map after unmap redraws the same picture", list(again.getdata()) == list(im.getdata()))

    # ---- the locator: two button-1 clicks and a middle click ----
    d.op("Q")
    d.long(3)
    x.quiet(pid, EVENTS)  # the locator waits for the clicks
    for (ux, uy), b in (((200, 100), 1), ((640, 500), 1), ((10, 10), 2)):
        cx, cy = px(ux, uy)
        x.run("xdotool", "mousemove", "--window", str(cid), str(cx), str(cy), "click", str(b))
    c.eq("Q answer", d.byte(), "Q")
    n = d.read_long()
    pts = d.read_floats(n), d.read_floats(n)
    c.eq("Q points", (n, pts), (2, ([200.0, 640.0], [100.0, 500.0])))

    # ---- resize to twice the width: x scale 256 ----
    tall = int(x.run("xwininfo", "-id", str(top)).stdout.decode().split("Height:")[1].split()[0])
    x.run("xdotool", "windowsize", "--sync", str(top), str(2 * W), str(tall))
    big = x.settled(cid, pid)
    geo = x.run("xwininfo", "-id", str(cid)).stdout.decode()
    if "Width: 1600" in geo:
        c.eq("colour 2 at twice the x scale", big.getpixel((2 * 200, px(0, 600)[1])), (0x00, 0x5F, 0xBE))
        c.eq("line ends at 2 x 300", [big.getpixel((2 * 300 + k, px(0, 600)[1])) != (253, 253, 253) for k in (0, 2)],
             [True, False])
        d.diff([(10, 2), (8, 1)])
        d.xy("L", [W - 1, W - 1], [100, 300])
        big = x.settled(cid, pid)
        c.eq("device x = dev_width - 1 two columns from the right edge",
             [big.getpixel((k, px(0, 200)[1])) == (0x00, 0x5F, 0xBE) for k in (1597, 1598, 1599)], [False, True, False])
        if os.environ.get("MOTIF_SHOTS"):
            big.save(os.path.join(os.environ["MOTIF_SHOTS"], "wide.png"))
    else:
        c.ok("canvas resized", False, geo)

    # ---- hooks on the Standard scheme ----
    c.eq("hook 200 without a value writes nothing", hook(d, 200, [], 1), [])
    c.eq("Standard: 16 line colours", hook(d, 200, [1], 1), [16.0])
    rgb = hook(d, 201, [1], 7)
    c.eq("hook 201 on a capacity of 7", [round(v * 255) for v in rgb], [0, 0, 0, 0, 0x5F, 0xBE])
    c.eq("hook 102 before 101", hook(d, 102, [], 0), [])

    # ---- close: later drawing commands do nothing ----
    c.eq("X", d.simple("X"), "X")
    d.xy("L", [0, 10], [0, 10])
    rc, err = d.finish()
    c.eq("status after close", rc, 0)
    c.ok("buffer message", "Buffer never was made" in err, err)

    # ---- the converter: numbers and halftones ----
    spec = "-xrm 'vistarMotif*colorSchemes: name: t; background: black 2 white; lines: white h3 black' " \
           "-xrm 'vistarMotif*defaultColorScheme: 1' -geometry +0+0"
    d = Device("vistarMotif", env=x.env)
    d.start(args(spec))
    c.eq("black 2 white: 4 entries", hook(d, 200, [0], 1), [4.0])
    c.eq("white h3 black: 5 entries", hook(d, 200, [1], 1), [5.0])
    grey = [round(v * 65535) for v in hook(d, 201, [0], 12)]
    c.eq("interpolated greys", grey, [0] * 3 + [21845] * 3 + [43690] * 3 + [65535] * 3)
    solid = [round(v) for v in hook(d, 201, [1], 15)]
    c.eq("halftone entries' solid colours", solid, [1] * 9 + [0] * 6)
    cid = canvas_id(d)
    d.diff(identity(0, W, 0, H) + [(10, 2)])
    d.simple("E")
    d.xy("G", [100, 300, 300, 100], [500, 500, 300, 300])
    im = x.settled(cid, d.proc.pid)
    block = [im.getpixel((i, j)) for i in range(160, 176) for j in range(200, 216)]
    c.eq("pattern 4 of the first tile: a quarter black", block.count((0, 0, 0)), 64)
    d.finish()

    # ---- a scheme whose colours do not parse: the backup scheme (black, white) ----
    d = Device("vistarMotif", env=x.env)
    d.start(args("-xrm 'vistarMotif*colorSchemes: name: bad; background: nosuchcolour; lines: red' "
                 "-xrm 'vistarMotif*defaultColorScheme: 1' -geometry +0+0"))
    c.eq("backup scheme ranges", (hook(d, 200, [0], 1), hook(d, 200, [1], 1)), ([1.0], [1.0]))
    c.eq("backup colours", [round(v) for v in hook(d, 201, [0], 3) + hook(d, 201, [1], 3)], [0, 0, 0, 1, 1, 1])
    rc, err = d.finish()
    c.ok("the toolkit's message", 'Cannot parse color string "nosuchcolour".' in err, err)

    # ---- the program's own symbols: half-size from slots 37 and 67, entry 20 is entry 1 ----
    d = Device("vistarMotif", env=x.env)
    d.start(args("-geometry +0+0"))
    cid = canvas_id(d)
    d.diff(identity(0, W, 0, H) + [(10, 1), (67, 12)])  # h = (int(0.75 * 12 + 0.5) * 128 >> 7) / 2 = 4
    d.simple("E")
    for pch, at in ((20, 100), (1, 200), (16, 300), (0, 400), (15, 500)):
        d.diff([(15, pch)])
        d.xy("P", [at], [300])
    im = x.settled(cid, d.proc.pid)
    if os.environ.get("MOTIF_SHOTS"):
        im.save(os.path.join(os.environ["MOTIF_SHOTS"], "symbols.png"))

    def ink(cx, cy=px(0, 300)[1], r=8):
        return {(i - cx, j - cy) for i in range(cx - r, cx + r + 1) for j in range(cy - r, cy + r + 1)
                if im.getpixel((i, j)) != (253, 253, 253)}

    def box(pts):
        return (min(p[0] for p in pts), max(p[0] for p in pts), min(p[1] for p in pts), max(p[1] for p in pts))

    ring = ink(100)
    c.ok("symbol 20 draws the circle of entry 1", ring and ring == ink(200), sorted(ring))
    c.eq("circle in a box of 2h + 1 from the centre less h", box(ring) if ring else None, (-4, 5, -4, 5))
    c.ok("the circle is open, the filled one is not", (0, 0) not in ring and (0, 0) in ink(300))
    sq = ink(400)
    c.eq("outline square max(2h, 1) from the centre less h", box(sq) if sq else None, (-4, 4, -4, 4))
    full = ink(500)
    c.eq("filled square 2h + 1 wide", (len(full), box(full) if full else None), (81, (-4, 4, -4, 4)))
    d.finish()

    # ---- BATCH: nothing is drawn, the locator is refused ----
    d = Device("vistarMotif", env=dict(x.env, BATCH="1"))
    d.start(args("-geometry +0+0"))
    d.op("Q")
    d.long(3)
    c.eq("Q in BATCH", d.byte(), "A")
    d.stderr_until(b"Error:  No graphic input in background")
    d.finish()

    # ---- no display: the start fails, the provisional block comes back ----
    d = Device("vistarMotif", env={"DISPLAY": ":9999"})
    block = d.start(args(""))
    c.eq("provisional region", (block[22], block[24]), (1000.0, 1000.0))
    c.eq("refused drawing", (d.simple("E"), d.simple("E")), ("A", "A"))
    rc, err = d.finish()
    c.ok("start failure reported", "Cannot initialize device." in err and "X11 driver could not start." in err, err)
finally:
    x.close()
c.close()
