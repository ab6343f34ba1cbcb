#!/usr/bin/python3
"""Hostile command streams for the device programs.

  run.py BUILD [MODE ...]        modes: capture cut counts opcodes repeat long nul silent (default all)

A real plot on each device is run with its command stream captured (the
launcher tee_launcher.py stands in for RUNDEV); the driver then feeds each
program the session cut at every byte, with each count field set to 0, -1,
2^31, 2^40, 2^63 - 1 and -2^63, with unknown opcodes at command boundaries,
a valid command repeated 10^6 times, strings of 10^6 bytes, NUL bytes in
its strings, and a peer that writes nothing.  A run is flagged when the
program dies on a signal, exits other than 0 or 1, writes a sanitizer
report, runs past its time, grows past 1.5 GB, or leaves an output file
that ends as a finished one although its session was cut before 'X'.
Flags go to flags.log in the working folder FUZZ_OUT (default /tmp/fuzz_streams).
The window program runs under Xvfb (a display of its own), never a real one."""
import os, select, signal, struct, subprocess, sys, tempfile, threading, time

import proto

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
MODES = sys.argv[2:] or ["capture", "cut", "counts", "opcodes", "repeat", "long", "nul", "silent", "payloads", "slots"]
OUT = os.environ.get("FUZZ_OUT", "/tmp/fuzz_streams")
PROGRAMS = ["psfiledev", "pclfiledev", "tek4010dev", "tek4014dev", "vistarMotif"]
if os.environ.get("FUZZ_PROGRAMS"):
    PROGRAMS = os.environ["FUZZ_PROGRAMS"].split(",")
TIMEOUT = float(os.environ.get("FUZZ_TIMEOUT", "20"))
MAX_RSS_KB = 1536 * 1024
os.makedirs(OUT, exist_ok=True)
FLAGS = open(os.path.join(OUT, "flags.log"), "a")
count_runs = 0

PLOTS = {
    "psfiledev": 'ps.file(file = "out.ps")',
    "pclfiledev": 'laserjet.file(file = "out.lj", resolution = 75)',
    "tek4010dev": "tek4010()",
    "tek4014dev": "tek4014()",
    "vistarMotif": "motif()",
}
BODY = """
plot(1:10, (1:10)^2, main = "a title", xlab = "x (label)", ylab = "y")
lines(1:10, 10:1); points(3, 4, pch = 5); polygon(c(2, 4, 6), c(10, 50, 20), density = 3)
segments(1, 1, 5, 50); text(5, 60, "text\\\\ (x)"); abline(h = 30)
image(1:3, 1:4, matrix(1:12, 3))
plot(1:3); title("page 2")
dev.off()
"""


def flag(what, detail):
    FLAGS.write("%s\t%s\n" % (what, detail.replace("\n", " | ")[:600]))
    FLAGS.flush()
    print("FLAG", what, detail[:300], flush=True)


def engine_env():
    return dict(os.environ, SHOME=os.path.join(BUILD, "shome"),
                ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1")


def capture():
    for prog in PROGRAMS:
        cap = os.path.join(OUT, "session")
        try:
            os.unlink(cap + "." + prog)
        except FileNotFoundError:
            pass
        env = dict(engine_env(), VOREL_RUNDEV=os.path.join(os.path.dirname(os.path.abspath(__file__)), "tee_launcher.py"),
                   FUZZ_CAPTURE=cap)
        d = tempfile.mkdtemp(dir=OUT)
        with xdisplay(prog) as disp:
            if disp:
                env["DISPLAY"] = disp
            p = subprocess.run([os.path.join(BUILD, "Vorel")], input=(PLOTS[prog] + BODY).encode(), cwd=d, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        out = p.stdout.decode("latin-1")
        if "rror" in out:
            print(prog, "capture said:", out[-800:])
        print(prog, "captured", os.path.getsize(cap + "." + prog), "bytes")


class xdisplay:
    """An Xvfb display for the window program, none for the others."""
    def __init__(self, prog, number=None):
        self.prog, self.proc = prog, None
        self.number = number or (90 + os.getpid() % 50)

    def __enter__(self):
        if self.prog != "vistarMotif":
            return None
        self.proc = subprocess.Popen(["Xvfb", ":%d" % self.number, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        return ":%d" % self.number

    def __exit__(self, *a):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


def feed(prog, data, env_extra=None, hold=0.0, label=""):
    """Runs prog on the command stream data; flags what looks like a fault."""
    global count_runs
    count_runs += 1
    d = tempfile.mkdtemp(dir=OUT)
    cmd_r, cmd_w = os.pipe()
    rep_r, rep_w = os.pipe()
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1")
    env.pop("BATCH", None)
    env.update(env_extra or {})

    def child():
        os.dup2(cmd_r, 15)
        os.dup2(rep_w, 16)
        for fd in (cmd_r, rep_w, cmd_w, rep_r):
            if fd not in (15, 16):
                os.close(fd)

    errf = open(os.path.join(d, "stderr"), "wb")
    outf = open(os.path.join(d, "stdout"), "wb")
    start = time.time()
    p = subprocess.Popen([os.path.join(BUILD, "shome", "cmd", prog)], preexec_fn=child, close_fds=False, env=env, cwd=d,
                         stdin=subprocess.DEVNULL, stdout=outf, stderr=errf, start_new_session=True)
    os.close(cmd_r)
    os.close(rep_w)

    def writer():
        try:
            view = memoryview(data)
            while view:
                n = os.write(cmd_w, view[:1 << 16])
                view = view[n:]
            if hold:
                time.sleep(hold)
        except OSError:
            pass
        os.close(cmd_w)

    t = threading.Thread(target=writer, daemon=True)
    t.start()
    replied = 0
    status = None
    rss = 0
    while True:
        r, _, _ = select.select([rep_r], [], [], 0.2)
        if r:
            b = os.read(rep_r, 1 << 16)
            replied += len(b)
            if b:
                continue
        pid, st, ru = os.wait4(p.pid, os.WNOHANG)
        if pid:
            status, rss = st, ru.ru_maxrss
            break
        if time.time() - start > TIMEOUT:
            os.killpg(p.pid, signal.SIGKILL)
            _, st, ru = os.wait4(p.pid, 0)
            status, rss = "timeout", ru.ru_maxrss
            break
    t.join(2)
    os.close(rep_r)
    errf.close(); outf.close()
    err = open(os.path.join(d, "stderr"), "rb").read().decode("latin-1")
    took = time.time() - start
    bad = []
    if status == "timeout":
        bad.append("timeout %.0fs" % took)
    elif os.WIFSIGNALED(status):
        bad.append("signal %d" % os.WTERMSIG(status))
    elif os.WEXITSTATUS(status) not in (0, 1):
        bad.append("exit %d" % os.WEXITSTATUS(status))
    for m in ("AddressSanitizer", "runtime error", "LeakSanitizer"):
        if m in err:
            bad.append(m)
    if rss > MAX_RSS_KB:
        bad.append("rss %d MB" % (rss // 1024))
    files = {f: open(os.path.join(d, f), "rb").read() for f in os.listdir(d) if f not in ("stderr", "stdout")}
    if bad:
        flag(prog + " " + label, "%s; stderr: %s" % (", ".join(bad), err[-400:]))
    result = (status, files, err, took, rss)
    if not bad:
        subprocess.run(["rm", "-rf", d])
    return result


def session(prog):
    return open(os.path.join(OUT, "session." + prog), "rb").read()


def ended_with_x(data):
    cmds, _ = proto.commands(data)
    return any(op == "X" for _, _, op in cmds)


def complete_looking(files):
    for name, b in files.items():
        if name.endswith(".ps") and b.rstrip().endswith(b"%%EOF"):
            return name
        if name.endswith(".lj") and b.endswith(b"\x1bE"):
            return name
    return None


def run_cut(prog):
    s = session(prog)
    cmds, _ = proto.commands(s)
    step = int(os.environ.get("FUZZ_STEP", "1"))
    points = sorted(set(range(0, len(s), step)) | {a for a, _, _ in cmds} | {e for _, e, _ in cmds})
    for k in points:
        data = s[:k]
        res = feed(prog, data, label="cut %d/%d" % (k, len(s)))
        if not ended_with_x(data):
            done = [f for f in res[1] if complete_looking({f: res[1][f]})]
            pages = sum(1 for _, e, op in proto.commands(data)[0] if op == "E")
            if len(done) > pages:  # a page not ended by 'E' or 'X' is not a finished file
                flag(prog + " cut %d" % k, "outputs %s look finished but the stream ended before X" % done)


VALUES = [0, -1, 1 << 31, 1 << 40, (1 << 63) - 1, -(1 << 63), 1 << 27]


def run_counts(prog):
    s = session(prog)
    _, counts = proto.commands(s)
    for at in counts:
        for v in VALUES:
            data = s[:at] + struct.pack("=q", v) + s[at + 8:]
            feed(prog, data, label="count@%d=%d" % (at, v))


def run_opcodes(prog):
    s = session(prog)
    cmds, _ = proto.commands(s)
    known = set(b"MIDEWXLPGSTQqhsidmbrcCz")
    bounds = [e for _, e, op in cmds if op not in "M"][:6] + [0]
    for at in bounds:
        for op in range(256):
            if op in known:
                continue
            feed(prog, s[:at] + bytes([op]) + s[at:], label="opcode %d@%d" % (op, at))
        for sub in b"Zxq\0\xff":
            feed(prog, s[:at] + b"z" + bytes([sub]) + struct.pack("=q", 3) + b"abc" + s[at:], label="z %d@%d" % (sub, at))
            feed(prog, s[:at] + b"zp" + bytes([sub]) + s[at:], label="zp %d@%d" % (sub, at))


def start_of(s):
    cmds, _ = proto.commands(s)
    # everything up to the first drawing command: the start and its options
    for a, e, op in cmds:
        if op in "LPGSTEi":
            return s[:a]
    return s


def tail_of(s):
    cmds, _ = proto.commands(s)
    for a, e, op in reversed(cmds):
        if op == "W":
            return s[a:]
    return b"WX"


def L(op, xs, ys):
    return op.encode() + struct.pack("=q", len(xs)) + struct.pack("=%df" % len(xs), *xs) + struct.pack("=%df" % len(ys), *ys)


def T(text, x=0.5, y=0.5):
    return b"T" + struct.pack("=q", len(text)) + struct.pack("=3f", x, y, 0) + text


def zp_string(key, b):
    return b"zp" + key + struct.pack("=q", len(b)) + b


def run_repeat(prog):
    s = session(prog)
    head, tail = start_of(s), tail_of(s)
    one = {
        "L": L("L", [0.1, 0.9], [0.1, 0.9]),
        "P": L("P", [0.5], [0.5]),
        "D": b"D" + struct.pack("=q", 2) + struct.pack("=2f", 42, 1.5),
        "T": T(b"ab"),
        "E": b"E",
        "G": L("G", [0.1, 0.9, 0.5], [0.1, 0.1, 0.9]),
    }
    for name, c in one.items():
        for n in (10 ** 6,):
            feed(prog, head + c * n + tail, label="repeat %s x%d" % (name, n))


def long_cases(prog, n):
    s = session(prog)
    head, tail = start_of(s), tail_of(s)
    big = b"x" * n
    yield "T", head + T(big) + tail
    yield "s", head + b"s" + struct.pack("=q", n) + big + tail
    yield "C", head + b"C" + b"identify" + struct.pack("=q", n) + big + tail
    for key in (b"t", b"C", b"o"):
        yield "zp" + key.decode(), head + zp_string(key, big + b"\0") + L("L", [0, 1], [0, 1]) + b"E" + tail
    yield "zpf", head + b"zpf" + struct.pack("=q", 1) + struct.pack("=q", n + 1) + big + b"\0" + T(b"a") + tail
    yield "zpAp", head + b"zpAp" + struct.pack("=q", 1) + struct.pack("=q", n + 1) + big + b"\0" + b"E" + tail
    yield "zm", head + b"zm" + struct.pack("=qq", 2, n + 2) + struct.pack("=qq", 1, n + 1) + b"\0" + big + b"\0" + tail
    lab = struct.pack("=q", n + 1) + struct.pack("=q", n + 1) + big + b"\0"
    yield "b", head + b"b" + struct.pack("=qq", 1, 1) + struct.pack("=f", 1) + struct.pack("=qq", 0, 0) + lab + lab + \
        struct.pack("=q", 0) + tail
    # the option vector of the start: a text of n characters where the file name goes
    yield "M", b"M" + struct.pack("=q", n + 1) + struct.pack("=f", n) + struct.pack("=%df" % n, *([120.0] * n)) + tail


def run_long(prog):
    for name, data in long_cases(prog, 10 ** 6):
        feed(prog, data, label="long %s" % name)


def run_nul(prog):
    s = session(prog)
    head, tail = start_of(s), tail_of(s)
    t = b"a\0b\0\0c"
    cases = {
        "T": head + T(t) + tail,
        "s": head + b"s" + struct.pack("=q", len(t)) + t + tail,
        "zpt": head + zp_string(b"t", t + b"\0") + b"E" + tail,
        "zpo": head + zp_string(b"o", b"\0x.ps\0") + L("L", [0, 1], [0, 1]) + b"E" + tail,
        "zpC": head + zp_string(b"C", b"\0") + b"E" + tail,
        "zpf": head + b"zpf" + struct.pack("=qq", 1, len(t)) + t + T(b"a") + tail,
        "zm": head + b"zm" + struct.pack("=qq", 2, 4) + struct.pack("=qq", 1, 3) + b"\0" + b"\0\0\0" + tail,
    }
    for name, data in cases.items():
        feed(prog, data, label="nul %s" % name)


def run_silent(prog):
    # the peer writes nothing and stays 3 s, then goes: the program must end
    for data, name in ((b"", "nothing"), (start_of(session(prog)), "after start"), (b"L\x02", "mid count")):
        status, _, _, took, _ = feed(prog, data, hold=3.0, label="silent " + name)
        if took > 3.0 + 8:
            flag(prog + " silent " + name, "ended %.1fs after the peer went" % (took - 3))


def img(nx, ny, nz, low=0.0, high=2.0, missing=-999.0, colours=()):
    k = len(colours)
    return (b"i" + struct.pack("=q", nx) + struct.pack("=%df" % nx, *[i / max(nx, 1) for i in range(nx)]) +
            struct.pack("=q", ny) + struct.pack("=%df" % ny, *[i / max(ny, 1) for i in range(ny)]) +
            struct.pack("=q", nz) + struct.pack("=%df" % nz, *[(i % 7) / 3.0 for i in range(nz)]) +
            struct.pack("=3f", low, high, missing) + struct.pack("=q", k) +
            b"".join(struct.pack("=%dq" % k, *[c[j] for c in colours]) for j in range(4)))


def hook(t, xs, m):
    return b"h" + struct.pack("=qq", t, len(xs)) + struct.pack("=%df" % len(xs), *xs) + struct.pack("=q", m) + \
        struct.pack("=%df" % max(m, 0), *([0.0] * max(m, 0)))


def label_block(labels, total=None):
    body = b"".join(struct.pack("=q", len(l)) + l for l in labels)
    return struct.pack("=q", sum(len(l) for l in labels) if total is None else total) + body


def brush(rows, cols, clabels, rlabels, high, ctotal=None):
    return (b"b" + struct.pack("=qq", rows, cols) + struct.pack("=%df" % (rows * cols), *([1.5] * (rows * cols))) +
            struct.pack("=qq", 0, 0) + label_block(clabels, ctotal) + label_block(rlabels) +
            struct.pack("=%dq" % rows, *high))


def spin(points, vars_, labels, kind, high):
    return (b"r" + struct.pack("=qq", points, vars_) + struct.pack("=%df" % (points * vars_), *([0.5] * (points * vars_))) +
            label_block(labels) + kind + struct.pack("=%dq" % points, *high))


NAN, INF = float("nan"), float("inf")


def run_payloads(prog):
    s = session(prog)
    head, tail = start_of(s), tail_of(s)
    cases = {
        "image short": img(3000, 3000, 1), "image 2x2 none": img(2, 2, 0), "image 1x1": img(1, 1, 1),
        "image low = high": img(3, 3, 4, 1, 1), "image NaN range": img(3, 3, 4, NAN, NAN, NAN),
        "image inf range": img(3, 3, 4, -INF, INF), "image colours wild": img(3, 3, 4, colours=[(1 << 40, -5, 300, 1), (-1, -1, -1, -1)]),
        "image one colour": img(4, 4, 9, colours=[(1, 2, 3, 0)]),
        "text NaN": T(b"abc", NAN, INF), "lines NaN": L("L", [NAN, 0.5, INF, -INF], [0.5, NAN, 1e30, -1e30]),
        "polygon NaN": L("G", [NAN, 0.5, INF, 0.1], [0.5, NAN, 1e30, 0.9]), "polygon huge": L("G", [-1e30, 1e30, 0], [-1e30, -1e30, 1e30]),
        "points NaN": L("P", [NAN, 1e30], [INF, -1e30]), "polygon 1": L("G", [0.5], [0.5]), "polygon 0": L("G", [], []),
        "segments NaN": b"S" + struct.pack("=q", 2) + struct.pack("=8f", NAN, 0, INF, 0, 1e30, 0, -INF, 0),
        "colour map": b"c" + struct.pack("=q", 2) + struct.pack("=8q", 1 << 40, -1, 0, 5, 1 << 62, 3, -(1 << 63), 2),
        "copy": b"C" + b"12345678" + struct.pack("=q", 5) + b"hello", "mode t g": b"mtmg",
        "printgraph junk": b"s" + struct.pack("=q", 12) + b"-x 1e99 -y -z",
    }
    for t in (101, 102, 103, 171, 200, 201, 0, -1, 1 << 40):
        for xs, m in (([], 0), ([NAN], 4), ([1e30], 9), ([4.0], 2), ([-1.0], 1 << 20)):
            cases["hook %d %r %d" % (t, xs, m)] = hook(t, xs, m)
    for name, c in cases.items():
        feed(prog, head + c + b"d" + tail, label="payload " + name)
    # input commands: refused in batch, so nothing waits for a user
    inputs = {
        "brush labels short": brush(2, 2, [b"a\0", b"b"], [b"r1\0", b""], [0, 1 << 40], ctotal=1),
        "brush labels lying total": brush(1, 1, [b"abc"], [b"\0"], [-1], ctotal=1 << 40),
        "brush empty": brush(0, 0, [], [], []), "spin wild type": spin(3, 2, [b"x\0", b"y"], b"\xff", [0, -1, 1 << 40]),
        "spin none": spin(0, 3, [b"a", b"b", b"c"], b"r", []),
        "locator": b"Q" + struct.pack("=q", 1 << 20), "one point": b"qw", "one point now": b"qi",
        "menu lying lengths": b"zm" + struct.pack("=qq", 2, 4) + struct.pack("=qq", 9, -3) + b"ab\0\0",
    }
    for name, c in inputs.items():
        feed(prog, head + c + b"d" + tail, env_extra={"BATCH": "1"}, label="batch " + name)


def run_slots(prog):
    """Each slot of the parameter block set by 'D' to a hostile value, then a page drawn."""
    s = session(prog)
    head, tail = start_of(s), tail_of(s)
    page = (L("L", [0.1, 0.9, 0.5], [0.1, 0.9, 0.2]) + L("P", [0.3, 0.6], [0.3, 0.6]) + T(b"text") +
            L("G", [0.1, 0.9, 0.5], [0.1, 0.1, 0.9]) + b"S" + struct.pack("=q", 1) + struct.pack("=4f", 0.1, 0.2, 0.3, 0.4) +
            img(3, 3, 4) + b"E")
    for slot in range(1, 201):
        for v in (NAN, INF, -INF, 1e30, -1e30, 0.0, -1.0, 2.0 ** 31):
            d = b"D" + struct.pack("=q", 2) + struct.pack("=2f", slot, v)
            feed(prog, head + d + page + b"d" + tail, label="slot %d = %r" % (slot, v))


def main():
    with_x = None
    if "vistarMotif" in PROGRAMS and any(m != "capture" for m in MODES):
        with_x = xdisplay("vistarMotif", 60 + os.getpid() % 30)
        disp = with_x.__enter__()
        os.environ["DISPLAY"] = disp
    try:
        for mode in MODES:
            if mode == "capture":
                capture()
                continue
            for prog in PROGRAMS:
                t0 = time.time()
                n0 = count_runs
                globals()["run_" + mode](prog)
                print("%s %s: %d runs, %.0f s" % (mode, prog, count_runs - n0, time.time() - t0), flush=True)
    finally:
        if with_x:
            with_x.__exit__()


if __name__ == "__main__":
    main()
