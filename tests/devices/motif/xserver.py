"""A private virtual X server for the window tests, and screenshots of a
window read back as RGB pixels."""
import io
import os
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from PIL import Image  # noqa: E402


class Xvfb:
    def __init__(self, screen="1280x1024x24"):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        out = b""
        end = time.time() + 15
        while not out.endswith(b"\n"):
            ready, _, _ = select.select([r], [], [], max(end - time.time(), 0))
            if not ready:
                self.proc.kill()
                raise AssertionError("Xvfb did not start")
            chunk = os.read(r, 64)
            if not chunk:
                break
            out += chunk
        os.close(r)
        self.display = ":" + out.decode().strip()
        self.env = {"DISPLAY": self.display}

    def run(self, *args, timeout=10):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(list(args), env=env, capture_output=True, timeout=timeout)

    def window(self, name, timeout=10):
        """The id of the first window whose name is name (waits for it)."""
        end = time.time() + timeout
        while time.time() < end:
            r = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % name)
            ids = r.stdout.split()
            if ids:
                return int(ids[0])
            time.sleep(0.1)
        raise AssertionError("no window named %r" % name)

    def menu(self, top, keys, name):
        """Opens the Graph menu of window top with a click, types keys (arrows and mnemonics)
        and waits for the window called name, trying again when a busy machine lost the keys."""
        for attempt in range(4):
            self.run("xdotool", "mousemove", "--window", str(top), "20", "12", "click", "1")
            time.sleep(0.3 + 0.3 * attempt)
            for k in keys:
                self.run("xdotool", "key", k)
                time.sleep(0.2 + 0.2 * attempt)
            try:
                return self.window(name, timeout=3)
            except AssertionError:
                self.run("xdotool", "key", "Escape", "Escape")
        return self.window(name, timeout=1)

    def shot(self, wid):
        xwd = self.run("xwd", "-silent", "-id", str(wid)).stdout
        png = subprocess.run(["convert", "xwd:-", "png:-"], input=xwd, capture_output=True, timeout=20).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def close(self):
        self.proc.kill()
        self.proc.wait()
