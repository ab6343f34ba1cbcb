#!/usr/bin/python3
"""Runs the examples of a guide (a Markdown file) and compares what they
print with what the guide shows, so that a guide cannot go stale.

    run_guide.py GUIDE.md BUILD_DIR SOURCE_DIR [--show]

The blocks of one guide run in order in one fresh folder, which also holds
the links `build` (the build tree), `scripts` and `tests` (the checkout's),
so that commands read as they are typed in a checkout.

  ```s        an S session: lines that start with "> " or "+ " are typed
              (a lone ">" is an empty line), the other lines are what the
              session prints.  Each block is one session of the engine in
              the folder, whose ".Data" carries objects from block to block.
  ```console  shell commands: a line "$ command" (a trailing "\\" continues
              it on the next line) is run by bash in the folder; the lines
              up to the next "$ " are what it prints (standard output and
              standard error).  A command whose exit status is not 0 must
              show it in a last line "[exit N]".
  ```terminal a shell at an 80 x 24 terminal (tmux): "type TEXT" types the
              text, "press KEY ..." presses keys by tmux's names (Enter,
              C-c, Escape, Home, Up, ...); after a line "screen" the rest
              of the block is what the terminal then shows.
  other       shown only, never run.

A line "..." in the shown output stands for any number of lines.  Trailing
blanks are not compared.  An HTML comment just above a block directs it:
  <!-- file: NAME -->   the block is not run but written to NAME in the folder
  <!-- x11 -->          the block runs with an X display (a private Xvfb)
  <!-- env: A=1 B=2 --> the block runs with these environment variables
--show prints what each block printed instead of comparing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


def blocks(text):
    """(line number, info, directive, lines) of every fenced block."""
    out, lines, i, directive = [], text.split("\n"), 0, ""
    while i < len(lines):
        line = lines[i]
        m = re.match(r"^<!--\s*(.*?)\s*-->\s*$", line)
        if m:
            directive = m.group(1)
            i += 1
            continue
        m = re.match(r"^```(\S*)\s*$", line)
        if m:
            start, body, i = i + 1, [], i + 1
            while i < len(lines) and not lines[i].startswith("```"):
                body.append(lines[i])
                i += 1
            out.append((start, m.group(1), directive, body))
            directive = ""
        elif line.strip():
            directive = ""
        i += 1
    return out


def matches(want, got):
    """Whether the lines got fit the shown lines want ("..." any lines)."""
    want = [w.rstrip() for w in want]
    got = [g.rstrip() for g in got]
    while got and not got[-1]:
        got.pop()
    while want and not want[-1]:
        want.pop()

    def fit(i, j):
        if i == len(want):
            return j == len(got)
        if want[i] == "...":
            return any(fit(i + 1, k) for k in range(j, len(got) + 1))
        return j < len(got) and want[i] == got[j] and fit(i + 1, j + 1)

    return fit(0, 0)


class Runner:
    def __init__(self, guide, build, source, show):
        self.guide, self.build, self.source, self.show = guide, build, source, show
        self.work = tempfile.mkdtemp(prefix="vorel-doc-")
        os.symlink(build, os.path.join(self.work, "build"))
        for d in ("scripts", "tests"):
            os.symlink(os.path.join(source, d), os.path.join(self.work, d))
        os.mkdir(os.path.join(self.work, ".Data"))
        env = dict(os.environ)
        env.update(SHOME=os.path.join(build, "shome"), HOME=self.work, LC_ALL="C.UTF-8",
                   PATH=os.pathsep.join([os.path.join(build, "tests"), build,
                                         env.get("PATH", "/usr/bin:/bin")]))
        for v in ("VOREL_CHECK_ARG_MODES", "DISPLAY", "S_LINEEDITOR", "VISUAL", "EDITOR"):
            env.pop(v, None)
        self.env = env
        self.failures = 0

    def run(self, argv, stdin, x11):
        if x11:
            argv = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + argv
        p = subprocess.run(argv, input=stdin, cwd=self.work, env=self.env, timeout=300,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        out = p.stdout.decode("utf-8", "replace")
        # A program linked against the libraries of an address-checked build
        # gets the linker's warnings about the checker's own run-time.
        out = re.sub(r"(?m)^/usr/bin/ld: [^\n]*/libasan\.so[.0-9]*: warning: [^\n]*\n", "", out)
        return p.returncode, out

    def report(self, where, typed, want, got):
        if self.show:
            print(f"--- {where}\n{typed}{got}", end="" if got.endswith("\n") else "\n")
            return
        if matches(want, got.split("\n")):
            return
        self.failures += 1
        print(f"FAIL {where}\n  typed:\n" + "".join("    " + t + "\n" for t in typed.split("\n") if t)
              + "  shown in the guide:\n" + "".join("    " + w + "\n" for w in want)
              + "  printed:\n" + "".join("    " + g + "\n" for g in got.rstrip("\n").split("\n")))

    def s_block(self, line, body, x11):
        typed, want = [], []
        for l in body:
            if l.startswith("> ") or l.startswith("+ "):
                typed.append(l[2:])
            elif l in (">", "+"):
                typed.append("")
            else:
                want.append(l)
        text = "\n".join(typed) + "\n"
        rc, got = self.run([os.path.join(self.build, "Vorel")], text.encode(), x11)
        if rc != 0:
            got += f"[exit {rc}]\n"
        self.report(f"{self.guide}:{line} (S)", text, want, got)

    def console_block(self, line, body, x11):
        cmds, i = [], 0
        while i < len(body):
            l = body[i]
            if l.startswith("$ "):
                cmd, at = l[2:], line + i
                while cmd.endswith("\\") and i + 1 < len(body):
                    i += 1
                    cmd = cmd[:-1] + "\n" + body[i]
                cmds.append([at, cmd, []])
            elif cmds:
                cmds[-1][2].append(l)
            i += 1
        for at, cmd, want in cmds:
            rc, got = self.run(["bash", "-c", cmd], b"", x11)
            if rc != 0:
                got += ("" if got.endswith("\n") or not got else "\n") + f"[exit {rc}]\n"
            self.report(f"{self.guide}:{at} ($)", cmd + "\n", want, got)

    def terminal_block(self, line, body, extra):
        sock, name = f"vorel-doc-{os.getpid()}", f"t{line}"
        tmux = lambda *a: subprocess.run(["tmux", "-L", sock] + list(a), capture_output=True,
                                         text=True, timeout=60)
        shell_env = " ".join(f"{k}={v}" for k, v in
                             [("PATH", self.env["PATH"]), ("HOME", self.work), ("TERM", "screen"),
                              ("LC_ALL", "C.UTF-8"), ("PS1", "'$ '"),
                              # no history file: the shell would write it as
                              # the server is killed, after the folder is gone
                              ("HISTFILE", "")] + extra)
        for attempt in range(5):  # a loaded machine can fail to start the server
            tmux("new-session", "-d", "-s", name, "-x", "80", "-y", "24", "-c", self.work,
                 f"env -i {shell_env} bash --norc --noprofile -i")
            end = time.time() + 10
            while time.time() < end and "$" not in tmux("capture-pane", "-p", "-t", name).stdout:
                time.sleep(0.1)
            if "$" in tmux("capture-pane", "-p", "-t", name).stdout:
                break
            tmux("kill-server")
            time.sleep(0.5)

        def settle():  # the screen once it has stopped changing
            last, since, end = None, time.time(), time.time() + 30
            while time.time() < end:
                now = tmux("capture-pane", "-p", "-t", name).stdout
                if now != last:
                    last, since = now, time.time()
                elif time.time() - since > 0.6:
                    break
                time.sleep(0.1)
            return last or ""

        settle()
        typed, want = [], None
        for l in body:
            if want is not None:
                want.append(l)
            elif l.startswith("type "):
                tmux("send-keys", "-t", name, "-l", l[5:])
                typed.append(l)
            elif l.startswith("press "):
                for k in l[6:].split():
                    tmux("send-keys", "-t", name, k)
                    settle()
                typed.append(l)
            elif l.strip() == "screen":
                want = []
        got = settle()
        tmux("kill-server")
        # tmux leaves the server's socket behind in its folder
        tmpdir = os.environ.get("TMUX_TMPDIR") or "/tmp"
        try:
            os.unlink(os.path.join(tmpdir, f"tmux-{os.getuid()}", sock))
        except OSError:
            pass
        self.report(f"{self.guide}:{line} (terminal)", "\n".join(typed) + "\n", want or [], got)

    def go(self):
        with open(self.guide, encoding="utf-8") as f:
            text = f.read()
        n = 0
        for line, info, directive, body in blocks(text):
            x11 = directive == "x11"
            extra = [tuple(kv.split("=", 1)) for kv in directive[4:].split()] \
                if directive.startswith("env:") else []
            saved = dict(self.env)
            self.env.update(extra)
            if directive.startswith("file:"):
                name = directive[5:].strip()
                with open(os.path.join(self.work, name), "w", encoding="utf-8") as f:
                    f.write("\n".join(body) + "\n")
            elif info == "s":
                self.s_block(line, body, x11)
                n += 1
            elif info == "console":
                self.console_block(line, body, x11)
                n += 1
            elif info == "terminal":
                self.terminal_block(line, body, extra)
                n += 1
            self.env = saved
        if self.failures == 0:
            shutil.rmtree(self.work, ignore_errors=True)
        else:
            print(f"work folder kept: {self.work}")
        if not self.show:
            print(f"{self.guide}: {n} example blocks, {self.failures} differ")
        return 1 if self.failures or n == 0 else 0


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--show"]
    if len(args) != 3:
        sys.exit(__doc__)
    guide, build, source = (os.path.abspath(a) for a in args)
    sys.exit(Runner(guide, build, source, "--show" in sys.argv).go())
