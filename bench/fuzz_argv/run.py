#!/usr/bin/python3
"""Drives every program a user starts from a shell with mistyped and hostile
command lines, standard streams and files, and flags what looks wrong:
a signal or sanitizer report, a hang, status 0 after an error message,
a failure that says nothing, an input file changed, an output left behind
after a failure, a command run from an argument.

  bench/fuzz_argv/run.py [BUILD]      (default: build/ of this tree)

FUZZ_PROGRAM=name,name runs only those programs.  X programs run under a
private Xvfb.  Flags are printed one a line ("FLAG program: case: why") and
a summary at the end; each flag is worth rerunning alone before it is
believed.  Not run by ctest.
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.dirname(os.path.dirname(HERE))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(TREE, "build"))
ONLY = set(filter(None, os.environ.get("FUZZ_PROGRAM", "").split(",")))
TIMEOUT = float(os.environ.get("FUZZ_TIMEOUT", "10"))

# Values of the wrong kind, given wherever a value is expected.
LONG = "x" * 100000
# Every byte but NUL, kept byte for byte on its way to the program's argv.
BINARY = os.fsdecode(bytes(range(1, 256)))
VALUES = ["abc", "-1", "0", "1e10", str(2**31), str(2**63), "", LONG, "a b", "'q\"", "a;b",
          "$(touch PWNED)", "`touch PWNED`", "-x", "%s%n%s", "1.5", " 7", "7 ", "0x10", BINARY]

flags = []
counts = {}


def flag(prog, case, why):
    line = f"FLAG {prog}: {case}: {why}"
    flags.append(line)
    print(line, flush=True)


def short(b, n=160):
    t = b.decode("latin-1", "replace").replace("\n", "\\n")
    return t if len(t) <= n else t[:n] + "..."


class Case:
    """One run: argv (after the program), how the standard streams are set
    up, and what the run must not do."""

    def __init__(self, name, args, stdin="null", stdout="pipe", env=None, keep=(), absent=(),
                 expect_fail=None, input_bytes=b"", timeout=None, argv0=None, stderr="pipe", ok_words=False, limit_fsize=None):
        self.name, self.args, self.stdin, self.stdout = name, args, stdin, stdout
        self.env, self.keep, self.absent = env or {}, keep, absent
        self.expect_fail, self.input_bytes = expect_fail, input_bytes
        self.timeout, self.argv0 = timeout or TIMEOUT, argv0
        self.stderr, self.ok_words, self.limit_fsize = stderr, ok_words, limit_fsize


def run_case(prog, exe, case, work, base_env):
    env = dict(base_env)
    env.update(case.env)
    for p_ in case.absent:
        if os.path.lexists(p_):
            os.unlink(p_)
    before = {p: snapshot(p) for p in case.keep}
    pwned = os.path.join(work, "PWNED")
    if os.path.exists(pwned):
        os.unlink(pwned)
    # Standard streams by case: null, closed, eof (an empty pipe), data.
    fds = {}
    stdin = subprocess.DEVNULL
    if case.stdin == "closed":
        stdin = None
    elif case.stdin in ("eof", "data"):
        stdin = subprocess.PIPE
    out_file = None
    stdout = subprocess.PIPE
    if case.stdout == "full":
        out_file = open("/dev/full", "wb")
        stdout = out_file
    elif case.stdout == "null":
        stdout = subprocess.DEVNULL
    elif case.stdout == "closed":
        stdout = None
    elif case.stdout == "brokenpipe":
        r, w = os.pipe()
        os.close(r)
        stdout = w
        fds["w"] = w

    master = None
    if case.stdin == "pty":
        master, slave = pty.openpty()
        stdin = stdout = slave
        fds["slave"] = slave

    def pre():
        os.setsid()
        if case.stdin == "pty":
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        if case.stdin == "closed":
            os.close(0)
        if case.stdout == "closed":
            os.close(1)
        if case.stderr == "closed":
            os.close(2)
        if case.limit_fsize:
            import resource
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (case.limit_fsize, case.limit_fsize))

    t0 = time.time()
    argv = [case.argv0 if case.argv0 is not None else exe] + case.args
    try:
        p = subprocess.Popen(argv, executable=exe, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                             cwd=work, env=env, preexec_fn=pre, close_fds=True)
    except OSError as e:
        flag(prog, case.name, f"cannot start: {e}")
        return
    for f in fds.values():
        os.close(f)
    if out_file:
        out_file.close()
    try:
        if master is not None:
            out, err = pty_talk(p, master, case)
        else:
            out, err = p.communicate(case.input_bytes if case.stdin in ("eof", "data") else None,
                                     timeout=case.timeout)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
        flag(prog, case.name, f"hang (killed after {case.timeout:g} s)")
        return
    except BrokenPipeError:
        out, err = p.communicate()
    out = out or b""
    err = err or b""
    dt = time.time() - t0
    rc = p.returncode
    counts[prog] = counts.get(prog, 0) + 1
    text = out + err
    if rc < 0 and not (case.stdout == "brokenpipe" and rc == -signal.SIGPIPE):
        flag(prog, case.name, f"signal {-rc} ({short(err)})")
    if b"AddressSanitizer" in err or b"runtime error:" in err or b"LeakSanitizer" in err:
        flag(prog, case.name, f"sanitizer: {short(err, 400)}")
    if os.path.exists(pwned):
        flag(prog, case.name, "a command in an argument was run (PWNED made)")
    low = text.lower()
    said_error = any(any(w in line for w in (b"error", b"cannot", b"can't", b"usage", b"bad ", b"unknown", b"no such"))
                     and b"warning" not in line for line in low.splitlines())
    if case.expect_fail is True and rc == 0:
        flag(prog, case.name, f"status 0 after a failure (out {short(out)} err {short(err)})")
    if case.expect_fail is None and not case.ok_words and rc == 0 and said_error and \
            case.stdout not in ("full", "closed", "brokenpipe"):
        flag(prog, case.name, f"status 0 with an error message? ({short(text)})")
    if rc > 0 and not err.strip() and not (case.stdout == "pipe" and out.strip()) and case.stderr != "closed":
        flag(prog, case.name, f"status {rc} and nothing said")
    for p_, b in before.items():
        if snapshot(p_) != b:
            flag(prog, case.name, f"{os.path.basename(p_)} changed")
    if rc != 0:
        for p_ in case.absent:
            if os.path.exists(p_):
                flag(prog, case.name, f"failed but left {os.path.basename(p_)}")
    if os.environ.get("FUZZ_VERBOSE"):
        print(f"  {prog}: {case.name}: rc {rc} {dt:.2f}s out {short(out, 80)} err {short(err, 120)}")


def pty_talk(p, master, case):
    """Reads the terminal's side and standard error until the program ends;
    the case's input is typed once the program has started."""
    out = err = b""
    end = time.time() + case.timeout
    typed = False
    open_fds = {master, p.stderr.fileno()}
    try:
        while time.time() < end:
            if not typed and time.time() > end - case.timeout + 0.3:
                os.write(master, case.input_bytes)
                typed = True
            r, _, _ = select.select(list(open_fds), [], [], 0.05)
            for fd in r:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    chunk = b""
                if fd == master:
                    out += chunk
                else:
                    err += chunk
                if not chunk:
                    open_fds.discard(fd)
            if p.poll() is not None and (not r or not open_fds):
                break
        else:
            raise subprocess.TimeoutExpired(p.args, case.timeout)
    finally:
        os.close(master)
    err += p.stderr.read()
    p.wait()
    return out, err


def snapshot(path):
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return None
    if stat.S_ISREG(st.st_mode):
        with open(path, "rb") as f:
            return (st.st_mode, f.read())
    return (st.st_mode, None)


def streams_cases(args, name, writes=True, **kw):
    """The standard streams around one ordinary command line; `writes`: the
    program writes to its standard output, so losing it is a failure."""
    fail = True if writes else None
    return [
        Case(name + " <&-", args, stdin="closed", **kw),
        Case(name + " stdin at end", args, stdin="eof", **kw),
        Case(name + " >&-", args, stdout="closed", expect_fail=fail, **kw),
        Case(name + " >/dev/full", args, stdout="full", expect_fail=fail, **kw),
        Case(name + " | closed pipe", args, stdout="brokenpipe", expect_fail=fail, **kw),
        Case(name + " 2>&-", args, stderr="closed", **kw),
    ]


def make_files(work):
    """Fixtures every program may be given."""
    fx = {}
    def w(name, data, mode=0o644):
        p = os.path.join(work, name)
        with open(p, "wb") as f:
            f.write(data)
        os.chmod(p, mode)
        fx[name] = p
        return p
    w("in.csv", b"a,b\n1,x\n2,y\n")
    w("empty.csv", b"")
    w("noread.csv", b"a,b\n1,x\n", 0o000)
    w("binary.csv", bytes(range(256)) * 4)
    w("good.dta", b"GOOD OUTPUT THAT MUST SURVIVE A FAILED CONVERSION\n")
    w("big.csv", b"a,b\n" + b"".join(b"%d,%s\n" % (i, b"t" * 20) for i in range(5000)))
    w("res", b"vistarMotif*colorScheme: dark\nvistarMotif*font: fixed\nother*colorScheme: x\n")
    os.mkdir(os.path.join(work, "adir"))
    fx["adir"] = os.path.join(work, "adir")
    os.mkfifo(os.path.join(work, "fifo"))
    fx["fifo"] = os.path.join(work, "fifo")
    os.symlink("in.csv", os.path.join(work, "link.csv"))
    fx["link.csv"] = os.path.join(work, "link.csv")
    os.link(fx["in.csv"], os.path.join(work, "hard.csv"))
    fx["hard.csv"] = os.path.join(work, "hard.csv")
    os.symlink("res", os.path.join(work, "reslink"))
    fx["reslink"] = os.path.join(work, "reslink")
    return fx


def dcvconv_cases(fx):
    c = []
    keep = [fx["in.csv"], fx["good.dta"]]
    c.append(Case("no arguments", [], expect_fail=True))
    for h in ("-h", "--help"):
        c.append(Case(h, [h], expect_fail=False))
    for o in ("-?", "--x", "-Z", "-", "--"):
        c.append(Case("option " + o, [o, "18", "in.csv"], expect_fail=True, keep=keep))
    for o in "VkwodcnslxNqerpSO":
        c.append(Case(f"-{o} without its value", ["-" + o], expect_fail=True))
        for v in VALUES:
            c.append(Case(f"-{o} {v[:20]!r}", ["-" + o, v, "18", "in.csv"], keep=keep))
    c.append(Case("the same option twice", ["-s", "1", "-s", "2", "18", "in.csv"], keep=keep))
    for v in VALUES + ["-1", "99", "128", "130", "1000", "21", "30", "47"]:
        c.append(Case(f"code {v[:20]!r}", [v, "in.csv"], keep=keep))
        c.append(Case(f"out code {v[:20]!r}", ["-x", v + ":o.out", "18", "in.csv"], keep=keep,
                      absent=[os.path.join(os.path.dirname(fx["in.csv"]), "o.out")]))
    for f in ("nonexist.csv", "adir", "noread.csv", "fifo", "/dev/null", "empty.csv", "binary.csv", "a b.csv",
              "$(touch PWNED)", LONG, BINARY):
        c.append(Case(f"input {f[:20]!r}", ["18", f], keep=keep))
    for o in ("/dev/null", "/dev/full", "nodir/out.dta", "adir", "fifo", "in.csv", "link.csv", "hard.csv",
              "$(touch PWNED).dta", "a b.dta", LONG + ".dta", "-", "", BINARY.replace("/", "_")):
        c.append(Case(f"output {o[:20]!r}", ["-x", "14:" + o, "18", "in.csv"], keep=keep, timeout=5))
    # A failed conversion over an existing good file.
    c.append(Case("failed conversion over good file", ["-w", "a >", "-x", "14:good.dta", "18", "in.csv"], keep=keep,
                  expect_fail=True))
    # A conversion that fails once the output is open (here: a file size
    # limit) removes the incomplete output; the old file it replaced is lost
    # with it, as the library opens outputs in place.
    c.append(Case("failed transfer over good file", ["-x", "14:good.dta", "18", "big.csv"], keep=[fx["good.dta"]],
                  expect_fail=True, limit_fsize=4096))
    c.append(Case("too many arguments", ["18", "in.csv", "extra"], expect_fail=True))
    # Every file type read from odd inputs, and written to odd outputs.
    codes = [0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 29, 31, 32, 33, 34, 35, 36,
             37, 38, 39, 40, 41, 46, 48, 49, 51, 52, 53, 54, 55, 56, 57, 129]
    for code in codes:
        for f in ("empty.csv", "binary.csv", "adir", "/dev/null", "nonexist", "noread.csv"):
            c.append(Case(f"read {code} from {f}", [str(code), f], keep=keep, timeout=20))
        for o in ("nodir/o.out", "adir", "/dev/full", "/dev/null", "x" * 300 + ".out", "a b;$(touch PWNED).out",
                  "-o.out"):
            c.append(Case(f"write {code} to {o[:20]!r}", ["-x", f"{code}:{o}", "18", "in.csv"], keep=[fx["in.csv"]],
                          timeout=20))
    # Numeric library options by number, out of range and at the edges.
    for n in ("-1", "0", "1", "5", "16", "18", "20", "64", "77", "83", "92", "100", "101", "200", "2147483647"):
        for v in ("-2147483647", "-1", "0", "1", "2", "255", "2147483647"):
            c.append(Case(f"-o {n}={v}", ["-o", f"{n}={v}", "-x", "14:o.dta", "18", "in.csv"], keep=[fx["in.csv"]]))
    for v in ("2147483647", "-2147483647"):
        for o in "cslpV":
            c.append(Case(f"-{o} {v}", ["-" + o, v, "18", "in.csv"], keep=keep))
    for sheet in ("nonexist", "adir", "binary.csv", "/dev/null", "empty.csv"):
        c.append(Case(f"-S {sheet}", ["-S", sheet, "-x", "54:o.xlsx", "18", "in.csv"], keep=keep))
    c += streams_cases(["18", "in.csv"], "print")
    c += streams_cases(["-x", "14:stdout", "18", "in.csv"], "convert to stdout")
    return c


def simple_cases(fx, usage_fail=True):
    """Cases of programs that take few or no arguments."""
    c = [Case("no arguments", [])]
    for a in ["-h", "--help", "-?", "-display", "--bogus", "-", "--"] + VALUES:
        c.append(Case(f"argument {a[:20]!r}", [a]))
    c.append(Case("many arguments", ["a"] * 1000))
    return c


def rundev_cases(fx):
    c = simple_cases(fx)
    for f in ("nonexist", "adir", "fifo", "/dev/null", "noread.csv", "in.csv", "/bin/true"):
        c.append(Case(f"program {f}", [f], expect_fail=True))
    return c


def xrm_cases(fx):
    keep = [fx["res"]]
    c = [Case("no arguments", [], expect_fail=True), Case("-h", ["-h"], expect_fail=True)]
    c.append(Case("two arguments", ["vistarMotif", "colorScheme"], expect_fail=True, keep=keep))
    c.append(Case("four arguments", ["vistarMotif", "colorScheme", "res", "x"], expect_fail=True, keep=keep))
    for v in VALUES + ["(", "[", "*", "\\", "a{99999}"]:
        c.append(Case(f"pattern {v[:20]!r}", ["vistarMotif", v, "res"]))
        c.append(Case(f"application {v[:20]!r}", [v, "colorScheme", "res"]))
    for f in ("nonexist", "adir", "noread.csv", "/dev/null", "/dev/full", "nodir/res", "empty.csv", "reslink",
              "$(touch PWNED)"):
        c.append(Case(f"file {f}", ["vistarMotif", "colorScheme", f], keep=keep, timeout=3))
    c.append(Case("file fifo", ["vistarMotif", "colorScheme", "fifo"], timeout=3))
    c += streams_cases(["vistarMotif", "colorScheme", "res"], "ordinary", writes=False)
    return c


def tarnex_cases(fx):
    # The syntax lines go to standard output with status 0, and the status
    # is 0 whatever happens: only signals, hangs and runs count here.
    c = simple_cases(fx)
    for x in c:
        x.ok_words = True
    c.append(Case("-display twice", ["-display", "nowhere:9", "-display", os.environ.get("DISPLAY", ":0")]))
    c.append(Case("-display bad", ["-display", "nowhere:99"]))
    for v in VALUES:
        c.append(Case(f"-display {v[:20]!r}", ["-display", v]))
    c.append(Case("DISPLAY long", [], env={"DISPLAY": LONG}))
    c.append(Case("no DISPLAY", [], env={"DISPLAY": ""}))
    c += streams_cases([], "ordinary")
    c.append(Case("empty argv[0]", [], argv0=""))
    for x in c:
        x.ok_words, x.expect_fail = True, None
    return c


def device_cases(fx):
    # The device programs take their commands on descriptor 15 from the
    # engine; started by hand they have no pipe.
    c = simple_cases(fx)
    c += streams_cases([], "ordinary")
    return c


def dialog_cases(fx):
    c = simple_cases(fx)
    c.append(Case("-display nowhere", ["-display", "nowhere:99"]))
    c.append(Case("-xrm bad", ["-xrm", LONG]))
    c.append(Case("-display without value", ["-display"]))
    c.append(Case("bad frame", [], stdin="data", input_bytes=b"\xff" * 64))
    c.append(Case("bad frame text", [], stdin="data", input_bytes=b"5\x00\x00\x00\x00\x00\x00\x00zzzz\n"))
    # The helper's status is 0 at the end of input or a failed read or write
    # (the engine is gone): only signals and hangs count for the streams.
    c += streams_cases([], "ordinary", writes=False)
    return c


def engine_cases(fx):
    kw = dict(stdin="data", input_bytes=b"1+1\nq()\n")
    c = []
    for a in [[], ["-h"], ["--help"], ["-?"], ["-"], ["--"], ["-i"], ["-r"], ["-i", "nonexist"], ["-r", "nonexist"],
              ["-i", "adir"], ["-r", "adir"], ["-i", "noread.csv"], ["-r", "noread.csv"], ["-r", "binary.csv"],
              ["-r", "empty.csv"], ["-i", "binary.csv"], ["-i", "/dev/null"], ["-r", "/dev/null"], ["-i", "fifo"],
              ["-r", "fifo"], ["-i", "a", "-i", "b"], ["=x"], ["a=" + LONG], ["PATH=/nonexist"], ["SHOME=/nonexist"],
              ["HOME="], ["S_TMPDIR=/nonexist"], [LONG], ["-x" * 1000], ["$(touch PWNED)=1"], ["a=$(touch PWNED)"]]:
        # An initialisation file that fails is reported and start-up goes on.
        c.append(Case(" ".join(x[:20] for x in a) or "no arguments", a, timeout=20, ok_words=a[:1] == ["-i"], **kw))
    c += [Case("<&-", [], stdin="closed", timeout=20), Case("stdin at end", [], stdin="eof", timeout=20)]
    for s in ("closed", "full", "brokenpipe"):
        c.append(Case("print to " + s, [], stdout=s, timeout=20, **kw))
    return c


def lineed_cases(fx):
    # lineed wants a terminal; without one it refuses.  On a pseudo-terminal
    # it runs the program given (true, or a shell told to exit).
    t = dict(stdin="pty", ok_words=True, timeout=8)
    c = [Case("no terminal", [], expect_fail=True), Case("-m without value", ["-m"], expect_fail=True),
         Case("unknown option", ["-z"], expect_fail=True), Case("empty argv[0]", ["true"], argv0=""),
         Case("pty -m without value", ["-m"], expect_fail=True, **t),
         Case("pty unknown option", ["-z", "true"], expect_fail=True, **t),
         Case("pty --help", ["--help"], expect_fail=True, **t),
         Case("pty true", ["true"], expect_fail=False, **t),
         Case("pty no program, shell exits", [], input_bytes=b"exit\n", env={"SHELL": "/bin/sh"}, **t),
         Case("pty no program, SHELL empty", [], input_bytes=b"exit\n", env={"SHELL": ""}, **t),
         Case("pty no program, SHELL a directory", [], env={"SHELL": "/tmp"}, **t),
         Case("pty nonexistent program", ["nonexist-program"], expect_fail=True, **t),
         Case("pty program a directory", ["adir"], expect_fail=True, **t),
         Case("pty empty program", [""], expect_fail=True, **t),
         Case("pty program $(...)", ["$(touch PWNED)"], expect_fail=True, **t),
         Case("pty program long", [LONG], expect_fail=True, **t),
         Case("pty sh -c exit 3", ["sh", "-c", "exit 3"], **t),
         Case("pty -m -m", ["-m", "0", "-m", "1", "true"], **t),
         Case("pty -- true", ["--", "true"], **t)]
    for v in VALUES:
        c.append(Case(f"-m {v[:20]!r}", ["-m", v, "true"]))
        c.append(Case(f"pty -m {v[:20]!r}", ["-m", v, "true"], **t))
    for name, val in (("S_CLHISTFILE", "adir"), ("S_CLHISTFILE", "nodir/h"), ("S_CLHISTFILE", "fifo"),
                      ("S_CLHISTFILE", "/dev/full"), ("S_CLHISTFILE", LONG), ("S_CLHISTFILE", ""),
                      ("S_CLHISTFILE", "noread.csv"), ("HOME", LONG), ("HOME", "/nonexist"),
                      ("S_LINEEDITOR", LONG), ("VISUAL", "vi" * 1000), ("EDITOR", "")):
        c.append(Case(f"pty {name}={val[:20]!r}", ["sh", "-c", "read x; exit 0"], input_bytes=b"ab\n",
                      env={name: val}, keep=[fx["noread.csv"]], **t))
    return c


PROGRAMS = [
    ("dcvconv", "dcvconv", dcvconv_cases, False),
    ("RUNDEV", "RUNDEV", rundev_cases, False),
    ("xrmresource", "platform/xrmresource", xrm_cases, False),
    ("tarnex", "tools/probe/tarnex", tarnex_cases, True),
    ("psfiledev", "shome/cmd/psfiledev", device_cases, False),
    ("pclfiledev", "shome/cmd/pclfiledev", device_cases, False),
    ("tek4010dev", "shome/cmd/tek4010dev", device_cases, False),
    ("tek4014dev", "shome/cmd/tek4014dev", device_cases, False),
    ("vistarMotif", "shome/cmd/vistarMotif", device_cases, True),
    ("pelmoMotif", "tools/dialog/pelmoMotif", dialog_cases, True),
    ("lineed", "lineed", lineed_cases, False),
    ("Vorel", "Vorel", engine_cases, False),
]


def main():
    xvfb = None
    env = {"PATH": "/usr/bin:/bin", "HOME": "", "LANG": "C"}
    env["SHOME"] = os.path.join(BUILD, "shome")
    env["ASAN_OPTIONS"] = "detect_leaks=0:allocator_may_return_null=1"  # as make asan runs
    disp = ":%d" % (90 + os.getpid() % 500)
    if any(x[3] for x in PROGRAMS if not ONLY or x[0] in ONLY):
        xvfb = subprocess.Popen(["Xvfb", disp, "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(1.0)
    try:
        for name, rel, cases, wants_x in PROGRAMS:
            if ONLY and name not in ONLY:
                continue
            exe = os.path.join(BUILD, rel)
            if not os.path.exists(exe):
                print(f"skip {name}: {exe} not built")
                continue
            work = tempfile.mkdtemp(prefix="fuzz_argv_")
            try:
                fx = make_files(work)
                os.mkdir(os.path.join(work, ".Data"))
                penv = dict(env)
                penv["HOME"] = work
                penv["S_TMPDIR"] = work
                if wants_x:
                    penv["DISPLAY"] = disp
                for case in cases(fx):
                    run_case(name, exe, case, work, penv)
            finally:
                for root, dirs, files in os.walk(work):
                    for d in dirs:
                        os.chmod(os.path.join(root, d), 0o755)
                    for f in files:
                        p = os.path.join(root, f)
                        if not os.path.islink(p):
                            os.chmod(p, 0o644)
                shutil.rmtree(work, ignore_errors=True)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    print(f"runs: {sum(counts.values())} ({', '.join(f'{k} {v}' for k, v in counts.items())}); flags: {len(flags)}")


if __name__ == "__main__":
    main()
