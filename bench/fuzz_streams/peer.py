#!/usr/bin/python3
"""A device program that misbehaves: it runs the real program named by
FUZZ_REAL between the engine and itself and passes the conversation on,
but at the answer numbered FUZZ_AT it does what FUZZ_DO says:
  die      exits without answering          garbage  answers random bytes
  late     answers after 3 s                short    answers half, then exits
  silent   answers nothing, exits after 5 s  neg      answers a count of -5
  huge     answers a count of 2^62           echo     answers a wrong echo             trickle  answers a byte at a time, 20 ms apart
  slot:K:V the start's parameter block with slot K (1 to 200) set to V
Used by engine.py; never by ctest."""
import os, random, struct, subprocess, sys, time

real = os.environ["FUZZ_REAL"]
at = int(os.environ.get("FUZZ_AT", "1"))
do = os.environ.get("FUZZ_DO", "die")
r1, w1 = os.pipe()
r2, w2 = os.pipe()
pid = os.fork()
if pid == 0:
    os.dup2(r1, 15); os.dup2(w2, 16)
    for fd in (r1, w1, r2, w2):
        if fd not in (15, 16):
            os.close(fd)
    os.execv(real, [real])
os.close(r1); os.close(w2)
answers = 0
op = None


def gone():
    try:
        os.kill(pid, 9)
    except OSError:
        pass
    os._exit(0)


while True:
    chunk = os.read(15, 1 << 20)
    if not chunk:
        os.close(w1)
        os.waitpid(pid, 0)
        sys.exit(0)
    op = chunk[:1]
    os.write(w1, chunk)
    # the engine waits for the answer before it writes again, except the
    # PostScript options of the start and a command written in pieces
    import select
    while True:
        r, _, _ = select.select([r2, 15], [], [], 10)
        if r2 in r:
            break
        if 15 in r:
            more = os.read(15, 1 << 20)
            if not more:
                gone()
            os.write(w1, more)
            continue
        break
    reply = os.read(r2, 1 << 20)
    if not reply:
        gone()
    answers += 1
    if answers != at:
        os.write(16, reply)
        continue
    if do == "die":
        gone()
    elif do == "garbage":
        os.write(16, bytes(random.randrange(256) for _ in reply))
    elif do == "late":
        time.sleep(3)
        os.write(16, reply)
    elif do == "short":
        os.write(16, reply[:max(len(reply) // 2, 1) - (1 if len(reply) == 1 else 0)])
        gone()
    elif do == "silent":
        time.sleep(5)
        gone()
    elif do == "neg":
        os.write(16, reply[:1] + struct.pack("=q", -5) + reply[9:])
    elif do == "huge":
        os.write(16, reply[:1] + struct.pack("=q", 1 << 62) + reply[9:])
    elif do.startswith("slot:"):
        _, k, v = do.split(":")
        b = bytearray(reply)
        if len(b) >= 800:
            b[4 * (int(k) - 1):4 * int(k)] = struct.pack("=f", float(v))
        os.write(16, bytes(b))
    elif do == "trickle":
        for i in range(len(reply)):
            os.write(16, reply[i:i + 1])
            time.sleep(0.02)
    elif do == "echo":
        os.write(16, b"?" + reply[1:])
