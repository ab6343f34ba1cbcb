"""A tree node keeps its trees in files "tree..." beside its document while
the run goes on.  When dqkrun ends with the node still waiting for rows (at
the end of its input, or interrupted), the files go with the process; a
file put in place of one of them by someone else stays, and so does a file
of that name pattern the run did not make."""
import os
import signal
import subprocess
import sys
import tempfile

DQKRUN, BASE = sys.argv[1], sys.argv[2]
MISC = os.path.join(os.path.dirname(BASE), "libdqkmisc.so")
failures = []


def check(label, got, want):
    if got != want:
        failures.append("%s: %r != %r" % (label, got, want))


def script(folder):
    spec = ('<KRML><XTMetaData><ColumnDefinitions><ColumnInfo name=\\"y\\" role=\\"dependent\\"/>'
            '<ColumnInfo name=\\"x\\" role=\\"independent\\"/></ColumnDefinitions></XTMetaData></KRML>')
    return "\n".join([
        "load " + BASE, "load " + MISC, "new pipe DQKPipeline", "new rr DQKProcRandomReader",
        "new buf DQKMemoryBuf", "set buf num.columns 2", "set buf column.name 0 x", "set buf column.name 1 y",
        "set rr seed 5", "set rr total.rows 1000000", "set rr num.rows 100", "set rr outbuf buf",
        "new t DQKProcTree", "set t inbuf buf", "set t num.rows 100", 'set t model.krml "%s"' % spec,
        'set t XMLFile "%s/out.xml"' % folder, "set pipe add.buf buf", "set pipe add.proc rr",
        "set pipe add.proc t", "set pipe init", "set pipe execute 8", "get t done", "echo ready", ""])


def trees(folder):
    return sorted(f for f in os.listdir(folder) if f.startswith("tree"))


for how in ("end of input", "interrupt"):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "treeNOTOUR"), "w") as f:
            f.write("someone else's\n")
        p = subprocess.Popen([DQKRUN], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        p.stdin.write(script(folder))
        p.stdin.flush()
        out = [p.stdout.readline(), p.stdout.readline()]
        check(how + ": the node waits", out, ["t done = FALSE\n", "ready\n"])
        kept = [f for f in trees(folder) if f != "treeNOTOUR"]
        check(how + ": four trees kept meanwhile", len(kept), 4)
        # one of them replaced by another file of the same name
        replaced = os.path.join(folder, kept[0])
        os.unlink(replaced)
        with open(replaced, "w") as f:
            f.write("not the node's\n")
        if how == "interrupt":
            p.send_signal(signal.SIGINT)
        else:
            p.stdin.close()
        rc = p.wait(timeout=60)
        check(how + ": status", rc, 128 + signal.SIGINT if how == "interrupt" else 0)
        check(how + ": what is left", trees(folder), sorted(["treeNOTOUR", kept[0]]))

if failures:
    print("FAIL\n" + "\n".join(failures))
    sys.exit(1)
print("ok")
