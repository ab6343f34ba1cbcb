"""Drives pelmoMotif under a private Xvfb: frames in, replies and stderr out.

Every read has a timeout; the helper is killed at the end, and the server
stopped (with a termination request) however the test ends."""
import atexit
import os
import re
import select
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
import xvfb  # noqa: E402

TIMEOUT = 10.0
_helpers = []
failures = []


def check(what, ok):
    """Notes a failed check (the test exits non-zero when any failed)."""
    if not ok:
        failures.append(what)
        print("FAIL", what)


def silent_display():
    """A listening socket on a free X display port that takes connections and
    never answers (a frozen server): the socket and its display number."""
    s = socket.socket()
    for n in range(150, 250):
        try:
            s.bind(("127.0.0.1", 6000 + n))
            break
        except OSError:
            continue
    s.listen(1)
    return s, n


@atexit.register
def _close_helpers():
    # a test that fails part way leaves no helper running
    for h in _helpers:
        h.close()


class Xvfb:
    def __init__(self):
        self.server = xvfb.Server("800x600x24")
        self.proc = self.server.proc
        self.display = self.server.display

    def env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        return e

    def run(self, *args, timeout=TIMEOUT):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True, timeout=timeout)

    def close(self):
        self.server.stop()


class Helper:
    def __init__(self, prog, x, extra=()):
        self.x = x
        self.proc = subprocess.Popen([prog, "-display", x.display, *extra], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=x.env())
        _helpers.append(self)
        self.out = self.proc.stdout.fileno()
        self.err_lines = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read_err, daemon=True)
        self.reader.start()

    def _read_err(self):
        for line in self.proc.stderr:
            with self.lock:
                self.err_lines.append(line.decode(errors="replace").rstrip("\n"))

    # Frames and replies.
    def send_raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, cmd, t="A"):
        data = (cmd + "\n").encode()
        self.send_raw(t.encode() + struct.pack("=i", len(data)) + data)

    def read(self, n, timeout=TIMEOUT):
        buf = b""
        end = time.time() + timeout
        while len(buf) < n:
            ready, _, _ = select.select([self.out], [], [], max(0.0, end - time.time()))
            if not ready:
                with self.lock:
                    err = self.err_lines[-5:]
                raise AssertionError("timed out after %r waiting for %d bytes; stderr ends %r" % (buf, n, err))
            chunk = os.read(self.out, n - len(buf))
            if not chunk:
                raise AssertionError("end of output after %r" % buf)
            buf += chunk
        return buf

    def reply(self, timeout=TIMEOUT):
        (n,) = struct.unpack("=i", self.read(4, timeout))
        return self.read(n, timeout).decode() if n > 0 else ""

    def nothing(self, wait=0.4):
        ready, _, _ = select.select([self.out], [], [], wait)
        if ready:
            raise AssertionError("unexpected output %r" % os.read(self.out, 100))

    def call(self, cmd, nreplies=0):
        """Sends cmd asking for the completion byte; answers its replies."""
        self.send(cmd, "C")
        replies = [self.reply() for _ in range(nreplies)]
        got = self.read(1)
        if got != b"x":
            raise AssertionError("%s: expected the completion byte, got %r" % (cmd, got))
        return replies

    # Standard error.
    def sync_err(self):
        """Returns the stderr lines written so far and clears them."""
        mark = "@@sync%d" % time.monotonic_ns()
        self.call("shell echo " + mark)
        end = time.time() + TIMEOUT
        while True:
            with self.lock:
                if mark in self.err_lines:
                    i = self.err_lines.index(mark)
                    lines = self.err_lines[:i]
                    del self.err_lines[:i + 1]
                    return lines
            if time.time() > end:
                raise AssertionError("stderr did not catch up")
            time.sleep(0.02)

    def wait_exit(self, timeout=TIMEOUT):
        rc = self.proc.wait(timeout=timeout)
        self.reader.join(timeout)
        return rc

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def tree(lines):
    """Parses the widget-tree lines of a dump: a list of nodes with name,
    class, geometry (w, h, x, y), parent and absolute position in the shell."""
    nodes = []
    stack = []
    for line in lines:
        m = re.match(r"^(=(\d+)x(\d+)\+(-?\d+)\+(-?\d+) *)(\S+?)::(.*)$", line)
        if not m:
            continue
        depth = (len(m.group(1)) - 21) // 3
        w, h, x, y = (int(m.group(i)) for i in range(2, 6))
        node = {"cls": m.group(6), "name": m.group(7), "w": w, "h": h, "x": x, "y": y}
        del stack[depth:]
        node["parent"] = stack[-1] if stack else None
        if node["parent"] is None:
            node["ax"], node["ay"] = 0, 0  # the shell: positions are relative to it
        else:
            p = node["parent"]
            node["ax"], node["ay"] = p["ax"] + x, p["ay"] + y
        stack.append(node)
        nodes.append(node)
    return nodes


def find(nodes, name, under=None):
    for n in nodes:
        if n["name"] != name:
            continue
        p = n
        while under and p and p["name"] != under:
            p = p["parent"]
        if not under or p:
            return n
    raise AssertionError("no widget %s%s" % (name, " under " + under if under else ""))


def window_by_title(x, title):
    r = x.run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^%s$" % title)
    return int(r.stdout.split()[0])


def click(x, win, node, dx=None):
    cx = node["ax"] + (node["w"] // 2 if dx is None else dx)
    cy = node["ay"] + node["h"] // 2
    x.run("xdotool", "mousemove", "--window", str(win), str(cx), str(cy), "sleep", "0.1", "click", "1")


def wm_delete(x, win):
    from Xlib import X, display, protocol
    d = display.Display(x.display)
    w = d.create_resource_object("window", win)
    proto = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    ev = protocol.event.ClientMessage(window=w, client_type=proto, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(ev, event_mask=0)
    d.sync()
    d.close()
