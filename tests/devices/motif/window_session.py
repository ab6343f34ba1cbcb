"""The engine at its prompt driving the window program, for the window
tests: a session on a pipe, the canvas of the window, and user coordinates
turned into canvas pixels through par("usr"), par("plt") and par("fig")."""
import os
import re
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from devlib import BUILD, end_at_exit  # noqa: E402

W, H = 800, 632  # the canvas in pixels


class Session:
    """The engine at its prompt on a pipe; each say() ends with a marker line."""

    def __init__(self, env, cwd):
        self.p = subprocess.Popen([os.path.join(BUILD, "Vorel")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, env=env, cwd=cwd)
        end_at_exit(self.p)
        self.n = 0

    def send(self, text):
        self.p.stdin.write(text.encode())
        self.p.stdin.flush()

    def wait(self, timeout=30):
        mark = ("@@%d@@\n" % self.n).encode()
        out = b""
        end = time.time() + timeout
        while mark not in out and time.time() < end:
            r, _, _ = select.select([self.p.stdout], [], [], 0.5)
            if r:
                chunk = os.read(self.p.stdout.fileno(), 65536)
                if not chunk:
                    break
                out += chunk
        return out.decode(errors="replace")

    def say(self, text, timeout=30):
        self.n += 1
        self.send(text + '\ncat("@@%d@@\\n")\n' % self.n)
        return self.wait(timeout)

    def values(self, out, key):
        m = re.search(r"^%s((?: \S+)+)\s*$" % key, out, re.M)
        assert m, (key, out)
        return [float(v) for v in m.group(1).split()]

    def close(self):
        self.send("q()\n")
        self.p.stdin.close()
        return self.p.wait(20)


FRAME = 'cat("FRAME", par("usr"), par("plt"), par("fig"), par("pin"), "\\n")'


class Frame:
    """User coordinates to canvas pixels through usr, plt and fig (the device region is the canvas)."""

    def __init__(self, v):
        self.usr, self.plt, self.fig, self.pin = v[0:4], v[4:8], v[8:12], v[12:14]

    def px(self, u, v):
        fx = (u - self.usr[0]) / (self.usr[1] - self.usr[0])
        fy = (v - self.usr[2]) / (self.usr[3] - self.usr[2])
        nx = self.fig[0] + (self.fig[1] - self.fig[0]) * (self.plt[0] + (self.plt[1] - self.plt[0]) * fx)
        ny = self.fig[2] + (self.fig[3] - self.fig[2]) * (self.plt[2] + (self.plt[3] - self.plt[2]) * fy)
        return nx * W, (1 - ny) * H

    def user(self, x, y):
        nx, ny = x / W, 1 - y / H
        fx = ((nx - self.fig[0]) / (self.fig[1] - self.fig[0]) - self.plt[0]) / (self.plt[1] - self.plt[0])
        fy = ((ny - self.fig[2]) / (self.fig[3] - self.fig[2]) - self.plt[2]) / (self.plt[3] - self.plt[2])
        return self.usr[0] + fx * (self.usr[1] - self.usr[0]), self.usr[2] + fy * (self.usr[3] - self.usr[2])

    def inch(self):  # user units per inch along x and y
        return (self.usr[1] - self.usr[0]) / self.pin[0], (self.usr[3] - self.usr[2]) / self.pin[1]


def pixel(im, p):
    return im.getpixel((int(round(p[0])), int(round(p[1]))))


def canvas(x, top):
    tree = x.run("xwininfo", "-tree", "-id", str(top)).stdout.decode()
    m = re.search(r"(0x[0-9a-f]+) .*?\)\s+%dx%d\+" % (W, H), tree)
    assert m, tree
    return int(m.group(1), 16)
