"""Starting and stopping the private X servers (Xvfb) of the window tests.

A server is started on a display number of its own choosing (-displayfd)
and counts as ready once it has written that number, which it does when it
accepts connections.  Its keys do not repeat: a key whose release comes
late (a loaded machine) is one key, not a stream of them.  It is stopped with a termination request, so that it
removes its socket in /tmp/.X11-unix and its lock file itself; only one
that does not end within a while is killed, and what it leaves is then
removed here.  However a test ends the server goes with it: stop() is
registered to run at the test's exit (an uncaught error, sys.exit), a
termination request to the test is turned into an ordinary exit, and the
server is asked by the kernel to terminate when the test's process dies
without running any of that (killed by a timeout)."""
import atexit
import ctypes
import os
import select
import signal
import socket
import subprocess
import sys
import time

START = 60.0  # seconds for the server to start (a loaded machine is slow to load its fonts)
STOP = 20.0  # seconds for it to end after the termination request

_PR_SET_PDEATHSIG = 1
_servers = []
_libc = None


def _end_with_parent():
    # in the child, between fork and exec: the kernel sends the server a
    # termination request when the test's process ends
    if _libc is not None:
        _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def _exit_on_term(signum, frame):
    sys.exit(128 + signum)  # runs the finally blocks and the exit handlers


def _leftovers(display):
    n = display.lstrip(":")
    return ["/tmp/.X11-unix/X%s" % n, "/tmp/.X%s-lock" % n]


class Server:
    """One Xvfb: display is ":<n>"; stop() ends it (more than once is harmless)."""

    def __init__(self, screen="1280x1024x24", timeout=START):
        global _libc
        if _libc is None:
            _libc = ctypes.CDLL(None, use_errno=True)
        if signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
            signal.signal(signal.SIGTERM, _exit_on_term)
        r, w = os.pipe()
        self.display = None
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp",
                                      "-r"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     preexec_fn=_end_with_parent)
        os.close(w)
        _servers.append(self)
        out = b""
        end = time.time() + timeout
        try:
            while not out.endswith(b"\n"):
                ready, _, _ = select.select([r], [], [], max(end - time.time(), 0))
                if not ready:
                    raise AssertionError("Xvfb did not start within %gs" % timeout)
                chunk = os.read(r, 64)
                if not chunk:
                    raise AssertionError("Xvfb ended at its start (status %r)" % self.proc.wait())
                out += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(r)
        self.display = ":" + out.decode().strip()

    def stop(self, timeout=STOP):
        """Asks the server to end and waits for it; kills it only when it does not end in time, and then
        removes the socket and lock file it leaves."""
        p = self.proc
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
                self._clean()

    def crash(self):
        """Kills the server at once, as a server that dies does (for the tests of a display going
        away), and removes what it leaves."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
            self._clean()

    def _clean(self):
        """Removes the socket and lock file a killed server leaves: the lock file only while it still
        names that server, the socket only while no server answers on it (another one may have
        taken the display number since)."""
        if self.display is None:
            return
        sock, lock = _leftovers(self.display)
        try:
            with open(lock) as f:
                if int(f.read().split()[0]) == self.proc.pid:
                    os.unlink(lock)
        except (OSError, ValueError, IndexError):
            pass
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(sock)
        except ConnectionRefusedError:
            try:
                os.unlink(sock)
            except OSError:
                pass
        except OSError:
            pass
        finally:
            s.close()


@atexit.register
def _stop_all():
    for s in _servers:
        s.stop()
