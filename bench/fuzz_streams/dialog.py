#!/usr/bin/python3
"""Hostile frame streams for the dialog helper pelmoMotif, under Xvfb.

  dialog.py BUILD

A session of widget and dialog commands (as the engine sends them) is fed
cut at every byte, with each frame's length set to 0, -1, 2^31 - 1 and
2^24, with every frame type byte, a command repeated 10^6 times, an
argument of 10^6 bytes and NUL bytes in commands.  Flags (signal, exit
other than 0 or 1, sanitizer report, time, 1.5 GB) go to
FUZZ_OUT/dialog-flags.log."""
import os, select, signal, struct, subprocess, sys, tempfile, threading, time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
OUT = os.environ.get("FUZZ_OUT", "/tmp/fuzz_streams")
os.makedirs(OUT, exist_ok=True)
FLAGS = open(os.path.join(OUT, "dialog-flags.log"), "a")
PROG = os.path.join(BUILD, "tools", "dialog", "pelmoMotif")
TIMEOUT = float(os.environ.get("FUZZ_TIMEOUT", "20"))
STEP = int(os.environ.get("FUZZ_STEP", "1"))

COMMANDS = ["argc", "argv 0", "warn 1", "dialog current", "dialog new type form label Widgets buttons 2 Yes No",
            "textfield id 1 label T1 choices 3 a b c value 2", "slider id 2 min 0 max 10 value 3",
            "check id 5 label Verbose value yes", "radiobox id 6 name six choices 3 a b c value 2",
            "pulldown id 8 choices 3 x y z value 3", "list id 9 name l choices 3 i j k",
            "setvalue id 1 value 'new text'", 'setvalue id 1 value "say \\"hi\\""', "dialog getvalue 1",
            "dialog post", "dialog unpost", "dialog destroy", "tokens a 'b c' \"d\"", "quit"]


def frame(cmd, t=b"A"):
    data = cmd + b"\n"
    return t + struct.pack("=i", len(data)) + data


def session():
    return b"".join(frame(c.encode()) for c in COMMANDS)


def flag(what, detail):
    FLAGS.write("%s\t%s\n" % (what, detail.replace("\n", " | ")[:600]))
    FLAGS.flush()
    print("FLAG", what, detail[:300], flush=True)


def feed(display, data, label, hold=0.0):
    env = dict(os.environ, DISPLAY=display, ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1")
    start = time.time()
    p = subprocess.Popen([PROG, "-display", display], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=env, start_new_session=True)
    err = []

    def drain(f, keep):
        for chunk in iter(lambda: f.read1(1 << 16), b""):
            if keep is not None and sum(map(len, keep)) < 1 << 16:
                keep.append(chunk)

    ts = [threading.Thread(target=drain, args=(p.stdout, None), daemon=True),
          threading.Thread(target=drain, args=(p.stderr, err), daemon=True)]
    for t in ts:
        t.start()

    def writer():
        try:
            p.stdin.write(data)
            p.stdin.flush()
            if hold:
                time.sleep(hold)
            p.stdin.close()
        except (BrokenPipeError, ValueError, OSError):
            pass

    w = threading.Thread(target=writer, daemon=True)
    w.start()
    status = None
    while True:
        pid, st, ru = os.wait4(p.pid, os.WNOHANG)
        if pid:
            status, rss = st, ru.ru_maxrss
            break
        if time.time() - start > TIMEOUT:
            os.killpg(p.pid, signal.SIGKILL)
            _, st, ru = os.wait4(p.pid, 0)
            status, rss = "timeout", ru.ru_maxrss
            break
        time.sleep(0.01)
    p.returncode = 0
    for t in ts:
        t.join(1)
    e = b"".join(err).decode("latin-1")
    bad = []
    if status == "timeout":
        bad.append("timeout")
    elif os.WIFSIGNALED(status):
        bad.append("signal %d" % os.WTERMSIG(status))
    elif os.WEXITSTATUS(status) not in (0, 1):
        bad.append("exit %d" % os.WEXITSTATUS(status))
    for m in ("AddressSanitizer", "runtime error"):
        if m in e:
            bad.append(m)
    if rss > 1536 * 1024:
        bad.append("rss %d MB" % (rss >> 10))
    if bad:
        flag(label, "%s (%.1f s); stderr: %s" % (", ".join(bad), time.time() - start, e[-400:]))
    return time.time() - start


def main():
    x = subprocess.Popen(["Xvfb", ":%d" % (150 + os.getpid() % 50), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    display = ":%d" % (150 + os.getpid() % 50)
    time.sleep(1)
    try:
        s = session()
        n = 0
        for k in range(0, len(s), STEP):
            feed(display, s[:k], "cut %d/%d" % (k, len(s))); n += 1
        starts, at = [], 0
        for c in COMMANDS:
            starts.append(at)
            at += len(frame(c.encode()))
        for i, a in enumerate(starts):
            for v in (0, -1, (1 << 31) - 1, 1 << 24, -(1 << 31), 5):
                feed(display, s[:a + 1] + struct.pack("=i", v) + s[a + 5:], "length %d of frame %d" % (v, i)); n += 1
        for t in range(256):
            feed(display, s[:starts[4]] + bytes([t]) + s[starts[4] + 1:], "type %d" % t); n += 1
        big = b"x" * 10 ** 6
        for c in (b"textfield id 1 label " + big, b"dialog new label " + big, b"tokens " + b"'a' " * 250000,
                  b"tokens '" + big, b"setvalue id 1 value " + big, b"list id 9 choices 1000000 " + b"a " * (10 ** 6 // 2),
                  b"radiobox id 6 choices 2147483647 a"):
            feed(display, s[:starts[5]] + frame(c) + s[starts[5]:], "long %s" % c[:30]); n += 1
        for c in (b"argc\0x", b"\0", b"dialog\0new", b"textfield id 1 label a\0b", b"argv 99999999999"):
            feed(display, s[:starts[5]] + frame(c) + s[starts[5]:], "nul %r" % c[:30]); n += 1
        for c in (b"argc", b"dialog current", b"textfield id 1 label T"):
            feed(display, frame(c) * 10 ** 6, "repeat %s" % c.decode()); n += 1
        took = feed(display, b"", "silent", hold=3)
        if took > 11:
            flag("silent", "ended %.1f s after the peer went" % (took - 3))
        print("dialog: %d runs" % n)
    finally:
        x.kill()
        x.wait()


if __name__ == "__main__":
    main()
