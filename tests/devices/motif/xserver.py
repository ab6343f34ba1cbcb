"""A private virtual X server for the window tests, screenshots of a
window read back as RGB pixels, and the waits that make a screenshot show
the finished drawing however busy the machine is.

A screenshot is taken only when the window program has done all it was
asked: it has dispatched every X event the server sent it and sleeps in one
of its waits (for the next command, for X events, or between two polls of
the pointer), which it enters only after it has sent its drawing to the
server, and it stays asleep across a round trip to the server (so what it
sent last made no new events for it, as a resize makes exposures).  The
kernel tells all three: the bytes unread on the program's X connection
(ss), the system call it sleeps in (/proc/PID/syscall) and the processor
time it has had (/proc/PID/schedstat).  A round trip to the server first
makes sure that the events of the input sent so far are on that
connection.  Then screenshots are taken until two in a row agree, since the
server draws what it was sent in its own time."""
import io
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
import xvfb  # noqa: E402
from PIL import Image  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402

# System calls (x86-64) in which the window program sleeps once its drawing is sent: select and
# pselect6 (the command loop waits for the next command), poll and ppoll (the toolkit waits for
# X events: the locator, dialogs), nanosleep and clock_nanosleep (the pause between two polls of
# the pointer while brushing and spinning).
COMMAND = {23, 270}
EVENTS = {7, 271}
PAUSE = {35, 230}
WAITS = COMMAND | EVENTS | PAUSE


def sleeping_in(pid):
    """The system call process pid sleeps in; None while it runs; False when the kernel will not say."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            v = f.read().split()
    except PermissionError:
        return False
    except OSError:
        return None
    if not v or v[0] == "running":
        return None
    return int(v[0])


def alive(pid):
    """Whether process pid still runs (not ended, nor a zombie)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            st = f.read()
    except OSError:
        return False
    return st[st.rindex(")") + 2] != "Z"


def cpu_time(pid):
    """The processor time of process pid so far, in nanoseconds (None when the kernel will not say)."""
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def unread_x(pid):
    """Bytes waiting unread on the Unix sockets of process pid (its X connection); None when ss cannot say."""
    r = subprocess.run(["ss", "-xpn"], capture_output=True, text=True, timeout=20)
    if r.returncode != 0:
        return None
    total, seen = 0, False
    for line in r.stdout.splitlines():
        if re.search(r"pid=%d," % pid, line):
            seen = True
            total += int(line.split()[2])
    return total if seen else None


def program_pid(parent, name="vistarMotif", timeout=30):
    """The process id of the program name started (through any launcher) by process parent."""
    end = time.time() + timeout
    while True:
        kids = {}
        for d in os.listdir("/proc"):
            if d.isdigit():
                try:
                    with open("/proc/%s/stat" % d) as f:
                        st = f.read()
                except OSError:
                    continue
                comm = st[st.index("(") + 1:st.rindex(")")]
                ppid = int(st[st.rindex(")") + 2:].split()[1])
                kids.setdefault(ppid, []).append((int(d), comm))
        todo, found = [parent], []
        while todo:
            for pid, comm in kids.get(todo.pop(), []):
                todo.append(pid)
                if comm == name:
                    found.append(pid)
        if found:
            return found[0]
        if time.time() > end:
            raise AssertionError("no %s started by process %d" % (name, parent))
        time.sleep(0.05)


class Xvfb:
    """A private server (see tests/common/xvfb.py: started ready, stopped with a termination request
    however the test ends); close() stops it."""

    def __init__(self, screen="1280x1024x24"):
        self.server = xvfb.Server(screen)
        self.proc = self.server.proc
        self.display = self.server.display
        self.env = {"DISPLAY": self.display}
        self.dpy = None
        self.warned = False

    def sync(self):
        """A round trip to the server: every request sent before (by any client) has been carried out
        and the events it made are on their clients' connections."""
        if self.dpy is None:
            self.dpy = xdisplay.Display(self.display)
        self.dpy.sync()

    def quiet(self, pid, calls=None, timeout=60):
        """Waits until program pid is idle: it sleeps in one of the system calls calls (any of its
        waits by default) with nothing unread on its X connection, and has not run across a round
        trip to the server, so that what it sent the server last made no new events for it (in the
        pointer-polling loops, which wake by themselves, it has slept again after the round trip)."""
        calls = WAITS if calls is None else calls
        end = time.time() + timeout
        self.sync()
        while True:
            if not alive(pid):
                return  # it has ended: nothing more will be drawn
            before = cpu_time(pid)
            unread = unread_x(pid)
            call = sleeping_in(pid)  # after the socket: a sleep seen now follows the reading of its events
            if call is False or unread is None or before is None:
                if not self.warned:
                    sys.stderr.write("note: the window program's state cannot be read; screenshots wait "
                                     "for a stable picture only\n")
                    self.warned = True
                return
            if unread == 0 and call in calls:
                self.sync()
                polling = call in PAUSE  # the pointer-polling loops wake by themselves every few ms:
                while True:  # for them a sleep seen after the round trip ends the round that read the socket
                    if not alive(pid):
                        return
                    if unread_x(pid) != 0:
                        break
                    again = sleeping_in(pid)
                    if again in calls and (again in PAUSE or cpu_time(pid) == before):
                        return
                    if cpu_time(pid) != before and (not polling or again not in PAUSE | {None}):
                        break  # it has run since: look again
                    if time.time() > end:
                        break
            if time.time() > end:
                raise AssertionError("program %d still busy after %gs (unread %r, system call %r)"
                                     % (pid, timeout, unread, call))
            time.sleep(0.01)

    def settled(self, wid, pid=None, ready=None, calls=None, timeout=60):
        """A screenshot of window wid once the drawing is complete: program pid (when given) is quiet
        and two screenshots in a row agree (and satisfy ready, when given)."""
        if pid is not None:
            self.quiet(pid, calls, timeout)
        end = time.time() + timeout
        last = None
        while True:
            im = self.shot(wid)
            ok = ready is None or ready(im)
            if ok and last is not None and im.tobytes() == last.tobytes():
                return im
            if time.time() > end:
                return im  # the checks that follow say what it shows
            last = im if ok else None

    def run(self, *args, timeout=30):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(list(args), env=env, capture_output=True, timeout=timeout)

    def window(self, name, timeout=30):
        """The id of the first window whose name is name (waits for it)."""
        end = time.time() + timeout
        while time.time() < end:
            r = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % name)
            ids = r.stdout.split()
            if ids:
                return int(ids[0])
            time.sleep(0.1)
        raise AssertionError("no window named %r" % name)

    def menu(self, top, keys, name, pid):
        """Opens the Graph menu of window top of program pid with a click, types keys (arrows and
        mnemonics), each once the program has dispatched the one before, and waits for the window
        called name."""
        self.run("xdotool", "mousemove", "--window", str(top), "20", "12", "click", "1")
        self.quiet(pid)
        for k in keys:
            self.run("xdotool", "key", k)
            self.quiet(pid)
        return self.window(name, timeout=30)

    def shot(self, wid):
        xwd = self.run("xwd", "-silent", "-id", str(wid)).stdout
        png = subprocess.run(["convert", "xwd:-", "png:-"], input=xwd, capture_output=True, timeout=20).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def crash(self):
        """Kills the server at once (a display that goes away)."""
        self.server.crash()

    def close(self):
        if self.dpy is not None:
            try:
                self.dpy.close()
            except Exception:
                pass  # the server may be gone already
            self.dpy = None
        self.server.stop()
