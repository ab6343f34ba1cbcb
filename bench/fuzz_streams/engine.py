#!/usr/bin/python3
"""The engine's side of the device pipe given a peer that fails.

  engine.py BUILD [PROGRAM]

Each session plots through PROGRAM (psfiledev by default) with peer.py
between the engine and the program; at one answer the peer dies, answers
garbage, answers late, answers half, goes silent, or answers a count of
-5 or 2^62 (peer.py).  The session then opens a second device and plots,
and must end normally.  A session is flagged when the engine ends on a
signal or an internal error, runs past its time, says nothing of a failed
peer, says something of a late one, or cannot plot on the next device.
Flags go to FUZZ_OUT/engine-flags.log."""
import os, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
PROGRAM = sys.argv[2] if len(sys.argv) > 2 else "psfiledev"
OUT = os.environ.get("FUZZ_OUT", "/tmp/fuzz_streams")
HERE = os.path.dirname(os.path.abspath(__file__))
FLAGS = open(os.path.join(OUT, "engine-flags.log"), "a")
MARKERS = ("Internal error", "AddressSanitizer", "runtime error", "Segmentation", "Terminating")
# No locator or menu: on the file programs both ask on the standard input,
# which would take the rest of the session's lines.
EXTRA = ""


def flag(what, detail):
    FLAGS.write("%s\t%s\n" % (what, detail.replace("\n", " | ")[:800]))
    FLAGS.flush()
    print("FLAG", what, detail[:400], flush=True)


def session(do, at):
    d = tempfile.mkdtemp(dir=OUT)
    env = dict(run.engine_env(), FUZZ_REAL=os.path.join(BUILD, "shome", "cmd", PROGRAM), FUZZ_AT=str(at), FUZZ_DO=do)
    text = ('.device.program <- function(name) "%s/peer.py"\n' % HERE + run.PLOTS[PROGRAM] + "\n" +
            run.BODY.replace("dev.off()", EXTRA + "dev.off()") +
            'rm(.device.program)\nps.file(file = "next.ps")\nplot(1:3)\ndev.off()\ncat("ALIVE\\n")\n')
    start = time.time()
    try:
        p = subprocess.run([os.path.join(BUILD, "Vorel")], input=text.encode(), cwd=d, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=90)
        rc, out = p.returncode, p.stdout.decode("latin-1")
    except subprocess.TimeoutExpired as e:
        rc, out = "timeout", (e.stdout or b"").decode("latin-1")
    took = time.time() - start
    bad = []
    if rc != 0:
        bad.append("exit %s" % rc)
    bad += [m for m in MARKERS if m in out]
    if "ALIVE" not in out:
        bad.append("no ALIVE")
    nxt = os.path.join(d, "next.ps")
    if not os.path.exists(nxt) or not open(nxt, "rb").read().rstrip().endswith(b"%%EOF"):
        bad.append("next device's file unfinished")
    else:
        g = subprocess.run(["gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", nxt], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=60)
        if g.returncode != 0 or g.stdout.strip():
            bad.append("gs on next.ps: %s" % g.stdout[-200:])
    said = any(w in out for w in ("died", "Mismatch", "Failure", "read (in", "increased", "Device not active",
                                 "invalid region", "Problem", "Error"))
    if do in ("late", "trickle") and ("died" in out or "Mismatch" in out):
        bad.append("a late answer was taken as a failure")
    if do not in ("late", "trickle") and not do.startswith("slot") and not said and at <= 60:
        bad.append("the failure went unsaid")
    if bad:
        flag("%s %s@%d" % (PROGRAM, do, at), "%s (%.1f s); output: %s" % (", ".join(bad), took, out[-700:]))
    else:
        subprocess.run(["rm", "-rf", d])
    return out


def main():
    modes = os.environ.get("FUZZ_DO_LIST", "die,garbage,short,silent,echo,neg,huge,late,trickle").split(",")
    ats = [int(a) for a in os.environ.get("FUZZ_ATS", "1,2,3,4,5,6,8,10,14,20,30,45,60,100,140").split(",")]
    if os.environ.get("FUZZ_SLOTS"):  # the start's block with one slot made hostile
        for k in range(1, int(os.environ["FUZZ_SLOTS"]) + 1):
            for v in ("0", "nan", "1e38", "-1e38", "-1", "inf"):
                session("slot:%d:%s" % (k, v), 1)
        print("slots done", flush=True)
        return
    for do in modes:
        t0 = time.time()
        for at in ats:
            session(do, at)
        print("%s: %d sessions, %.0f s" % (do, len(ats), time.time() - t0), flush=True)


if __name__ == "__main__":
    main()
