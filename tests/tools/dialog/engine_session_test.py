"""pelmoMotif driven from S as users drive it: process.start, process.send
and process.receive on a private Xvfb.  Texts holding the command syntax's
quotes and backslashes, newlines, printf directives, characters beyond
Latin-1, Latin-1 bytes and 10^5 characters go into text fields and come back
to the engine unchanged; a value that reads like the end of getvalues ("-1")
does not end it; what the user types and the button pressed reach the
engine as typed (UTF-8), and the helper ends when the engine releases it."""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import Xvfb, check, click, failures, tree, window_by_title  # noqa: E402

prog = os.path.abspath(sys.argv[1])
BUILD = os.path.dirname(os.path.dirname(os.path.dirname(prog)))


# The S session: each text quoted for the command syntax by one function, as
# a user's code would.
SCRIPT = r'''
h <- process.start("exec PELMO")$handle
q <- function(s) paste("'", gsub("(['\\\\])", "\\\\\\1", s), "'", sep = "")
say <- function(cmd) process.send(h, paste(cmd, "\n", sep = ""), ack.done = T)
texts <- c("it's \"quoted\" \\ and \\\\", "%s%n%d %%", "two\nlines", "über 中文 ✓",
	"caf\351", paste(rep("ab'c", 25000), collapse = ""), "-1", "")
say("dialog new type form label SessionDialog buttons 2 'Go ahead' \"Don't\"")
for (i in 1:8) say(paste("textfield id", i, "value", q(texts[i])))
say("textfield id 9 label Typed")
say("dialog post")
say("warn -1")
say("dump currdlg")
say("warn 2")
say("shell echo TREE-END")
process.send(h, "dialog getbutton\n")
button <- process.receive(h)
process.send(h, "dialog getvalues\n")
got <- character(0)
repeat {
	id <- process.receive(h)
	if (id == "-1") break
	got <- c(got, process.receive(h))
}
cat("BUTTON", button, "\n")
for (i in 1:8) cat("SAME", i, identical(got[i], texts[i]), "\n")
cat("COUNT", length(got), "\n")
cat("TYPED", got[9], "\n")
cat("TYPEDSAME", identical(got[9], "Grüße 'x' \"y\" \\ %s"), "\n")
process.deallocate(h)
cat("DONE\n")
'''

x = Xvfb()
work = tempfile.mkdtemp(prefix="vorel-pelmo-")
atexit.register(shutil.rmtree, work, True)
os.mkdir(os.path.join(work, ".Data"))
env = dict(os.environ, DISPLAY=x.display, SHOME=os.path.join(BUILD, "shome"), HOME=work)
script = SCRIPT.replace("PELMO", prog).encode("utf-8")
engine = subprocess.Popen([os.path.join(BUILD, "Vorel")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, env=env, cwd=work)
try:
    engine.stdin.write(script)
    engine.stdin.close()
    # the helper's dump and shell output go to the engine's standard error
    lines = []
    while True:
        line = engine.stdout.readline()
        if not line:
            break
        line = line.decode("utf-8", errors="replace").rstrip("\n")
        if line == "TREE-END":
            break
        lines.append(line)
    nodes = tree(lines)
    win = window_by_title(x, "SessionDialog")
    field = [n for n in nodes if n["cls"] == "XmTextField"][-1]
    button = [n for n in nodes if n["name"] == "buttonGo_ahead"][0]
    click(x, win, field)
    x.run("xdotool", "type", "--delay", "30", "Grüße 'x' \"y\" \\ %s")
    if os.environ.get("MOTIF_SHOTS"):
        x.run("sh", "-c", "xwd -silent -id %d | convert xwd:- %s" %
              (win, os.path.join(os.environ["MOTIF_SHOTS"], "engine_session.png")))
    click(x, win, button)
    out = engine.stdout.read()
    engine.wait(timeout=60)
    text = out.decode("utf-8", errors="replace")
    if os.environ.get("PELMO_VERBOSE"):
        print("\n".join(lines[:5]), text[-2000:])
    check("the button pressed reaches the engine by its label: %r" % text[-400:], "BUTTON Go ahead" in text)
    for i in range(1, 9):
        check("text %d comes back unchanged" % i, "SAME %d TRUE" % i in text)
    check("nine values, the \"-1\" text among them", "COUNT 9" in text)
    check("typed text reaches the engine as typed: %r" % text[-300:], "TYPEDSAME TRUE" in text)
    check("session ends", "DONE" in text and engine.returncode == 0)
    end = time.time() + 10
    while True:
        left = subprocess.run(["xdotool", "search", "--name", "SessionDialog"], capture_output=True, env=x.env())
        if left.stdout.strip() == b"" or time.time() > end:
            break
        time.sleep(0.1)
    check("no window left behind once the engine released the helper", left.stdout.strip() == b"")
finally:
    if engine.poll() is None:
        engine.kill()
        engine.wait()
    x.close()
if failures:
    sys.exit(1)
print("ok")
