"""How a fed program ended, for the stream drivers: waited for within a
time limit, and the signs of a fault in its end."""
import os
import signal
import time

MAX_RSS_KB = 1536 * 1024


def wait_ended(p, start, timeout, pause):
    """Waits for p, started at `start` as the leader of a session of its own;
    past `timeout` seconds the whole group is killed.  pause() runs before
    each look at the child and answers true to put the look off (the child
    is still talking).  Gives (wait status, or "timeout", and peak resident
    size in KB)."""
    while True:
        if pause():
            continue
        pid, st, ru = os.wait4(p.pid, os.WNOHANG)
        if pid:
            return st, ru.ru_maxrss
        if time.time() - start > timeout:
            os.killpg(p.pid, signal.SIGKILL)
            _, st, ru = os.wait4(p.pid, 0)
            return "timeout", ru.ru_maxrss


def faults(status, err, rss, markers, timeout_text="timeout"):
    """What looks like a fault in an end: a timeout, a signal, an exit other
    than 0 or 1, a marker in the error output, memory past the limit."""
    bad = []
    if status == "timeout":
        bad.append(timeout_text)
    elif os.WIFSIGNALED(status):
        bad.append("signal %d" % os.WTERMSIG(status))
    elif os.WEXITSTATUS(status) not in (0, 1):
        bad.append("exit %d" % os.WEXITSTATUS(status))
    bad += [m for m in markers if m in err]
    if rss > MAX_RSS_KB:
        bad.append("rss %d MB" % (rss // 1024))
    return bad
