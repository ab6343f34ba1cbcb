"""An interrupt (Ctrl-C) while the association-rules node counts the pairs
of one transaction of 10^5 distinct items (5 x 10^9 pairs, each frequent):
the count ends within seconds, the session says "Interrupt" and goes on
with the next expression.  (The count ran on, deaf to it, until memory
gave out.)

usage: assoc_rules_interrupt_test.py Vorel SHOME libdqkeval.so libapriori.so
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

VOREL, SHOME, DQKEVAL, APRIORI = sys.argv[1:5]

SCRIPT = r'''
z <- dyn.load("%(dqkeval)s")
z <- dyn.load("%(apriori)s")
newbuf <- function(names, types, kind) {
	b <- dqk.create(kind, c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) {
		dqk.set(b, "column.name", i - 1, names[i])
		dqk.set(b, "column.type", i - 1, types[i])
		dqk.set(b, "column.string.bytes", i - 1, 20)
	}
	b
}
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
run <- function(bufs, nodes) {
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(b in bufs) dqk.set(b, "init")
	for(n in nodes) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
	dqk.set(p, "execute", 0)
}
N <- 100000
d <- data.frame(id = rep(1, N), item = paste("i", 1:N, sep = ""))
b1 <- newbuf(c("id", "item"), c("double", "string"), "DQKBackingFileBuf")
dqk.set(b1, "backing.file.name", "tx.rows")
w <- node("DQKProcConvertDataFrame")
dqk.set(w, "outbuf", b1)
dqk.set(w, "data.address", dqk.data.address(d))
dqk.set(w, "total.rows", N)
run(list(b1), list(w))
dqk.set(b1, "close.backing.file")
b2 <- newbuf(c("id", "item"), c("double", "string"), "DQKBackingFileBuf")
dqk.set(b2, "backing.file.name", "tx.rows")
dqk.set(b2, "backing.file.total.rows", N)
b3 <- newbuf("rule", "string", "DQKMemoryBuf")
ar <- node("DQKProcAssocRules")
dqk.set(ar, "inbuf", b2)
dqk.set(ar, "outbuf", b3)
for(p in list(list("input.format", "transaction.id"), list("add.id.column", 0), list("add.item.column", 1),
	list("min.support", 0.5), list("min.confidence", 0.5), list("max.rule.items", 3),
	list("output.rule.strings", T)))
	dqk.set(ar, p[[1]], p[[2]])
cat("MINING\n")
{ run(list(b2, b3), list(ar)); cat("not here\n") }
cat("next\n")
cat("node error:", dqk.get(ar, "error"), "\n")
'''



def cpu_seconds(pid):
    """The processor time (user and system) process pid has used."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


work = tempfile.mkdtemp(prefix="dqk_arint_")
try:
    env = dict(os.environ, SHOME=SHOME, HOME=work)
    p = subprocess.Popen([VOREL], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=work,
                         env=env, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    p.stdin.write((SCRIPT % {"dqkeval": DQKEVAL, "apriori": APRIORI}).encode())
    p.stdin.close()
    p.stdin = None
    out, deadline = b"", time.time() + 120
    while b"MINING" not in out and time.time() < deadline:
        if select.select([p.stdout], [], [], 1)[0]:
            chunk = os.read(p.stdout.fileno(), 4096)
            if not chunk:
                break
            out += chunk
    # the count of the pairs is under way once the session has spent a
    # second of processor time past MINING (reading the rows takes a tenth
    # of that): a loaded machine's pauses make a wall-clock wait too short
    base, wait_end = cpu_seconds(p.pid), time.time() + 60
    while cpu_seconds(p.pid) - base < 1.0 and time.time() < wait_end:
        time.sleep(0.05)
    p.send_signal(signal.SIGINT)
    sent = time.time()
    try:
        rest, _ = p.communicate(timeout=30)
        took = time.time() - sent
    except subprocess.TimeoutExpired:
        p.kill()
        rest, _ = p.communicate()
        took = None
    text = (out + rest).decode(errors="replace")
finally:
    shutil.rmtree(work, ignore_errors=True)

failures = []
if took is None:
    failures.append("the session did not answer the interrupt within 30 s")
for want in ("Interrupt\n", "next\n", "node error: interrupted while counting item sets: init the node to mine again"):
    if want not in text:
        failures.append("missing %r" % want)
if "not here" in text:
    failures.append("the expression went on after the interrupt")
if failures:
    print("\n".join(failures))
    print(text[-2000:])
    sys.exit(1)
print("ok   interrupt answered %.2f s after it was sent" % took)
