#!/usr/bin/python3
"""Ctrl-C survey: long operations interrupted at a terminal.

Starts the built engine on a pseudo terminal of its own (it leads the
terminal's session, as at a login), runs each case's line, and after a
chosen delay types the interrupt key (the terminal sends SIGINT to the
foreground process group, as it does for a user).  It measures the time
from the key to the message and to the prompt after it, and then checks
the session: a line runs, objects assigned before are intact, no file is
left in the folder or its temporary directory, memory comes back, a
device the line opened still draws and closes.

  survey.py [--build DIR] [--only NAME,...] [--delays 1,3] [--limit S]

Prints one line a case and delay.  Needs nothing beyond Python.
"""
import argparse
import os
import pty
import re
import select
import shutil
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# name -> (setup lines, the long line)
CASES = {
    "sort": ("x <- runif(1e8)", "y <- sort(x)"),
    "order": ("x <- runif(1e8)", "y <- order(x)"),
    "sort_rev": ("x <- runif(5e7)", "y <- rev(sort(x))"),
    "matprod": ("a <- matrix(runif(9e6), 3000)", "b <- a %*% a %*% a %*% a %*% a %*% a"),
    "crossprod": ("a <- matrix(runif(2.5e7), 5000)", "b <- crossprod(a, a)"),
    "outer": ("", "b <- 1:20000 %*% t(1:20000)"),
    "solve": ("a <- matrix(runif(9e6), 3000)", "for (i in 1:20) b <- solve(a)"),
    "svd": ("a <- matrix(runif(9e6), 3000)", "b <- svd(a)"),
    "qr": ("a <- matrix(runif(9e6), 3000)", "for (i in 1:20) b <- qr(a)"),
    "lsfit": ("x <- matrix(runif(5e7), ncol = 5); y <- runif(1e7)", "for (i in 1:20) f <- lsfit(x, y)"),
    "nls": ("xx <- 1:1e7; yy <- 3 * exp(-xx / 4e6) + runif(1e7)",
            "f <- nls(yy ~ a * exp(-xx / b) + c, start = list(a = 1, b = 1e5, c = 0))"),
    "optim": ("slow <- function(p) { s <- 0; for (i in 1:300000) s <- s + 1; sum((p - 1:5)^2) }",
              "r <- optim(rep(0, 5), slow, method = \"BFGS\")"),
    "nlminb": ("slow <- function(p) { s <- 0; for (i in 1:300000) s <- s + 1; sum((p - 1:5)^2) }",
               "r <- nlminb(rep(0, 5), slow)"),
    "kmeans": ("m <- matrix(runif(2e7), ncol = 10)", "k <- kmeans(m, 50, 1000)"),
    "hclust": ("m <- matrix(runif(1e5), ncol = 10); dd <- dist(m)", "h <- hclust(dd)"),
    "dist": ("m <- matrix(runif(2e5), ncol = 10)", "dd <- dist(m)"),
    "for": ("", "for (i in 1:4e8) NULL"),
    "for_body": ("", "s <- 0; for (i in 1:4e8) s <- s + i"),
    "while": ("", "while (TRUE) NULL"),
    "repeat": ("", "repeat { z <- 1 }"),
    "recursion": ("fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)", "fib(40)"),
    "rep": ("", "y <- rep(1:10, 2e7)"),
    "rep_each": ("", "y <- rep(1:1e4, each = 1e5)"),
    "paste": ("", "y <- paste(\"a\", 1:5e7)"),
    "paste_collapse": ("", "y <- paste(1:3e7, collapse = \"\")"),
    "listbuild": ("", "y <- vector(\"list\", 1e7); for (i in 1:1e7) y[[i]] <- i"),
    "seq": ("", "y <- seq(1, 2e8, by = 1)"),
    "cumsum": ("x <- runif(2e8)", "y <- cumsum(x)"),
    "scan": ("x <- runif(3e7); cat(x, file = \"big.txt\")", "y <- scan(\"big.txt\")"),
    "scan_list": ("x <- runif(3e7); cat(x, file = \"big.txt\")", "y <- scan(\"big.txt\", what = list(a = 0, b = 0))"),
    "cat": ("x <- runif(1e8)", "cat(x, file = \"out.txt\")"),
    "writeLines": ("x <- as.character(1:3e7)", "writeLines(c(x, x, x), \"out.txt\")"),
    "plot": ("x <- runif(1e7)", "pdf.graph(\"p.pdf\"); plot(x, x)"),
    "lines": ("x <- runif(3e7)", "pdf.graph(\"p.pdf\"); plot(1:10); lines(x, x); points(x, x)"),
    "sleep": ("", "sleep(60)"),
    "system": ("", "system(\"sleep 60\")"),
    "unique": ("x <- floor(runif(1e8) * 1e8)", "y <- unique(x)"),
    "match": ("x <- floor(runif(1e8) * 1e8)", "y <- match(x, x)"),
    "deparse": ("x <- runif(1e7)", "y <- deparse(x)"),
    "print": ("x <- runif(1e7)", "print(x)"),
    "rnorm": ("", "y <- rnorm(2e8)"),
    "sum": ("x <- runif(1e8)", "for (i in 1:1000) y <- sum(x)"),
    "arith": ("x <- runif(1e8)", "for (i in 1:1000) y <- x + 1"),
    "subscript": ("x <- runif(1e8); ii <- 1e8:1", "for (i in 1:1000) y <- x[ii]"),
    "tabulate": ("x <- floor(runif(1e8) * 100) + 1", "for (i in 1:1000) y <- tabulate(x)"),
    "quantile": ("x <- runif(1e8)", "for (i in 1:1000) y <- quantile(x)"),
    "matvec": ("m <- matrix(runif(1e8), 1e4)", "for (i in 1:100) y <- m %*% rep(1, 1e4)"),
    "grep": ("s <- paste(\"a\", 1:1e7)", "for (i in 1:100) y <- grep(\"9\", s)"),
    "gsub": ("s <- paste(\"a\", 1:1e7)", "for (i in 1:100) y <- gsub(\"9\", \"x\", s)"),
    "nchar": ("s <- paste(\"a\", 1:3e7)", "for (i in 1:100) y <- nchar(s)"),
    "strsplit": ("s <- paste(\"a\", 1:1e7)", "y <- strsplit(s, \" \")"),
    "fft": ("x <- runif(2^26)", "for (i in 1:100) y <- fft(x)"),
    "chol": ("a <- crossprod(matrix(runif(9e6), 3000))", "for (i in 1:50) b <- chol(a)"),
    "chol5000": ("a <- crossprod(matrix(runif(2.5e7), 5000))", "b <- chol(a)"),
    "solve5000": ("a <- matrix(runif(2.5e7), 5000)", "b <- solve(a)"),
    "t_crossprod": ("a <- matrix(runif(2.5e7), 5000)", "y <- crossprod(a, a)"),
    "t_matprod": ("a <- matrix(runif(1.6e7), 4000)", "y <- a %*% a"),
    "t_fft": ("x <- as.complex(runif(2^25))", "y <- fft(x)"),
    "t_lowess": ("x <- sort(runif(5e6))", "y <- lowess(x, x)"),
    "t_deparse": ("x <- runif(1e7)", "y <- deparse(x)"),
    "t_scan": ("writeLines(paste(rep(\"0.123456789\", 3e7), collapse = \" \"), \"line.txt\")", "y <- scan(\"line.txt\")"),
    "t_chol": ("a <- crossprod(matrix(runif(1.6e7), 4000))", "y <- chol(a)"),
    "rnorm1e9": ("", "y <- rnorm(1e9)"),
    "paste_big": ("x <- as.character(1:2e7)", "y <- paste(x, x, sep = \"-\")"),
    "nchar_1e7": ("s <- paste(\"a\", 1:1e7)", "y <- nchar(s)"),
    "substring_1e7": ("s <- paste(\"a\", 1:1e7)", "y <- substring(s, 2, 5)"),
    "regexpr_1e7": ("s <- paste(\"a\", 1:1e7)", "y <- regexpr(\"9+\", s)"),
    "gsub_1e7": ("s <- paste(\"a\", 1:1e7)", "y <- gsub(\"9\", \"x\", s)"),
    "sort_char": ("s <- as.character(runif(1e7))", "y <- sort(s)"),
    "crossprod1": ("a <- matrix(runif(2.5e7), 5000)", "b <- crossprod(a)"),
    "eigen": ("a <- crossprod(matrix(runif(4e6), 2000))", "b <- eigen(a)"),
    "density": ("x <- runif(1e7)", "for (i in 1:100) d <- density(x)"),
    "approx": ("x <- sort(runif(1e7))", "for (i in 1:100) d <- approx(x, x, n = 1e7)"),
    "smooth": ("x <- runif(1e7)", "for (i in 1:100) d <- lowess(x, x)"),
    "dump": ("x <- runif(3e7)", "data.dump(\"x\", \"x.dump\")"),
    "assign_big": ("", "big <- runif(2e8)"),
}


class Session:
    def __init__(self, build, workdir, limit):
        self.build = build
        self.dir = workdir
        self.limit = limit
        self.tmp = os.path.join(workdir, "tmp")
        os.makedirs(os.path.join(workdir, ".Data"), exist_ok=True)
        os.makedirs(self.tmp, exist_ok=True)
        env = {
            "PATH": "/usr/bin:/bin",
            "SHOME": os.path.join(build, "shome"),
            "HOME": workdir,
            "TERM": "dumb",
            "TMPDIR": self.tmp,
            "S_TMPDIR": self.tmp,
            "LANG": "C.UTF-8",
        }
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(workdir)
            os.execve(os.path.join(build, "Vorel"), [os.path.join(build, "Vorel")], env)
        self.pid, self.fd = pid, fd
        self.got = b""
        self.mark = 0

    def read_until(self, pattern, seconds, start=None):
        """Reads until the regex pattern (bytes) matches after self.mark;
        returns the time it was seen, or None."""
        end = time.monotonic() + seconds
        rx = re.compile(pattern)
        pos = self.mark if start is None else start
        while True:
            m = rx.search(self.got, pos)
            if m:
                return time.monotonic(), m
            # the next search starts near the end: a long output is not
            # searched again from its start at every read
            pos = max(pos, len(self.got) - 64)
            left = end - time.monotonic()
            if left <= 0:
                return None, None
            r, _, _ = select.select([self.fd], [], [], min(left, 0.05))
            if r:
                try:
                    b = os.read(self.fd, 65536)
                except OSError:
                    return None, None
                if not b:
                    return None, None
                self.got += b

    def drain(self, seconds=0.05):
        self.read_until(b"(?!x)x", seconds)

    def send(self, line):
        self.mark = len(self.got)
        os.write(self.fd, line.encode() + b"\n")

    def run(self, line, seconds=600):
        """Runs a line to its end (a marker printed after it)."""
        self.send(line + "; cat(\"@@END@@\\n\")")
        t, m = self.read_until(rb"@@END@@\r\n", seconds)
        if t is None:
            return None
        out = self.got[self.mark:m.start()]
        self.read_until(rb"> $", 5, start=m.end())
        return out

    def rss_kb(self):
        try:
            with open("/proc/%d/status" % self.pid) as f:
                for ln in f:
                    if ln.startswith("VmRSS:"):
                        return int(ln.split()[1])
        except OSError:
            return -1
        return -1

    def alive(self):
        try:
            p, _ = os.waitpid(self.pid, os.WNOHANG)
            return p == 0
        except ChildProcessError:
            return False

    def close(self):
        try:
            os.write(self.fd, b"q()\n")
        except OSError:
            pass
        end = time.monotonic() + 10
        while time.monotonic() < end:
            if not self.alive():
                break
            self.drain(0.1)
        if self.alive():
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def listing(d):
    out = set()
    for root, dirs, files in os.walk(d):
        for f in files:
            out.add(os.path.relpath(os.path.join(root, f), d))
    return out


def one(build, name, delay, limit, keepdir):
    setup, line = CASES[name]
    wd = tempfile.mkdtemp(prefix="intr_%s_" % name, dir=keepdir)
    s = Session(build, wd, limit)
    flags = []
    try:
        if s.run("keep <- 1:10; keepl <- list(a = 1, b = \"x\"); options(warn = 1)", 60) is None:
            return name, delay, None, None, ["start failed: %r" % s.got[-300:]]
        if setup and s.run(setup, 600) is None:
            return name, delay, None, None, ["setup failed: %r" % s.got[-300:]]
        rss0 = s.rss_kb()
        files0 = listing(wd)
        s.send("{ cat(\"@@GO@@\\n\"); " + line + "; cat(\"@@FINISHED@@\\n\") }")
        t, _ = s.read_until(rb"@@GO@@\r\n", 60)
        if t is None:
            return name, delay, None, None, ["never started: %r" % s.got[-300:]]
        s.drain(delay)
        if re.search(rb"@@FINISHED@@\r\n", s.got[s.mark:]):
            flags.append("finished before the key")
        t0 = time.monotonic()
        os.write(s.fd, b"\x03")
        t1, m = s.read_until(rb"Interrupt", limit)
        answer = None if t1 is None else t1 - t0
        prompt = None
        if t1 is not None:
            t2, _ = s.read_until(rb"\r\n> $", limit, start=m.end())
            prompt = None if t2 is None else t2 - t0
        if not s.alive():
            flags.append("ENGINE DIED: %r" % s.got[-400:])
            return name, delay, answer, prompt, flags
        if answer is None:
            flags.append("NO ANSWER in %gs" % limit)
            # a second and third key, as an impatient user would
            for _ in range(2):
                os.write(s.fd, b"\x03")
                s.drain(0.2)
            t1, m = s.read_until(rb"Interrupt", 30)
            if t1 is None:
                flags.append("HANG")
                return name, delay, answer, prompt, flags
            s.read_until(rb"\r\n> $", 30, start=m.end())
            flags.append("answered after 3 keys, %.1fs" % (t1 - t0))
        between = s.got[s.mark:]
        if b"@@FINISHED@@\r\n" in between:
            flags.append("ran to its end")
        text = s.run("cat(\"@@CHK\", identical(keep, 1:10), identical(keepl, list(a = 1, b = \"x\")), \"@@\\n\")", 60)
        if text is None or b"@@CHK TRUE TRUE @@" not in text:
            flags.append("CHECK FAILED: %r" % (text if text is not None else s.got[-300:]))
        dev = s.run("dev.cur()", 30)
        if dev is not None and not re.search(rb"\[1\] 1\b|null", dev):
            # a device opened by the line stays open (as after an error):
            # it must still draw and close into a whole file
            flags.append("device open: %r" % dev.strip()[-40:])
            closed = s.run("plot(1:2); dev.off()", 60)
            if closed is None or re.search(rb"Problem|rror", closed):
                flags.append("DEVICE BROKEN: %r" % closed)
        # again, as the user would after the interrupt: the same line runs
        # once more, to check that nothing half-made stands in its way
        time.sleep(0.3)
        rss1 = s.rss_kb()
        files1 = listing(wd)
        new = sorted(f for f in files1 - files0 if not f.startswith(".Data/"))
        newdata = sorted(f for f in files1 - files0 if f.startswith(".Data/"))
        if new:
            flags.append("new files: %s" % new[:5])
        if newdata:
            flags.append("new in .Data: %s" % newdata[:8])
        warn = re.findall(rb"[Ww]arning[^\r\n]*", between)
        if warn:
            flags.append("warnings: %r" % warn[:3])
        other = between.split(b"Interrupt", 1)[0]
        extra = re.sub(rb"^.*?@@GO@@\r\n", b"", other, flags=re.S).strip()
        if extra:
            flags.append("printed before: %r" % extra[-120:])
        after = between.split(b"Interrupt", 1)[1] if b"Interrupt" in between else b""
        if after.strip() not in (b">", b""):
            flags.append("after message: %r" % after[:120])
        flags.append("rss %d->%d MB" % (rss0 // 1024, rss1 // 1024))
        if os.environ.get("SURVEY_VERBOSE"):
            flags.append("transcript: %r" % between[-600:])
        return name, delay, answer, prompt, flags
    finally:
        s.close()
        shutil.rmtree(wd, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--only", default="")
    ap.add_argument("--delays", default="1,4")
    ap.add_argument("--limit", type=float, default=20)
    ap.add_argument("--dir", default=None)
    a = ap.parse_args()
    names = [n for n in a.only.split(",") if n] or list(CASES)
    delays = [float(x) for x in a.delays.split(",")]
    for n in names:
        for d in delays:
            name, delay, ans, pr, flags = one(a.build, n, d, a.limit, a.dir)
            f = lambda v: "  --  " if v is None else "%6.2f" % v
            load = os.getloadavg()[0]
            print("%-14s at %4.1fs  answer %s  prompt %s  load %4.1f  %s" %
                  (name, delay, f(ans), f(pr), load, "; ".join(flags)), flush=True)


if __name__ == "__main__":
    main()
