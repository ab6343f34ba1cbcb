#!/usr/bin/python3
"""A stand-in for RUNDEV that runs the device program with its command
stream copied to the file named by FUZZ_CAPTURE (appended, one session
after another), so a real plot's session can be replayed and cut."""
import os, sys

prog = sys.argv[1]
r, w = os.pipe()
pid = os.fork()
if pid == 0:
    os.dup2(r, 15)
    os.close(r); os.close(w)
    os.execv(prog, [prog])
os.close(r)
out = open(os.environ["FUZZ_CAPTURE"] + "." + os.path.basename(prog), "ab")
while True:
    try:
        b = os.read(15, 1 << 16)
    except InterruptedError:
        continue
    if not b:
        break
    out.write(b); out.flush()
    os.write(w, b)
os.close(w)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
