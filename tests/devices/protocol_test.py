"""The device pipe protocol and the command loop, on psfiledev and
tek4014dev: answers, error answers, the display list after a new page, and
what the loop does with bad input from the pipe."""
import math
import struct
import subprocess

from devlib import Device, Checks, tempdir

c = Checks()
d = tempdir()

# End of file before any command: exit status 0, no answer.
dev = Device("psfiledev", cwd=d)
rc, err = dev.finish()
c.eq("end of file before any command", rc, 0)

# 'T' with n = 0: the echo and 8 bytes; 'q' 'x'; 'z' with another letter; 'm' 'x'.
dev = Device("psfiledev", cwd=d)
block = dev.start([])
dev.op("T"); dev.long(0); dev.floats([0.5, 0.5, 0])
c.eq("'T' n = 0 echo", dev.byte(), "T")
c.eq("'T' n = 0 answer size", len(dev.read(8)), 8)
dev.op("qx")
c.eq("'q' 'x' answer", dev.byte(), "A")
dev.stderr_until(b"Expecting i or w after q, got x=170.")
c.ok("'q' 'x' message order", dev.err.index(b"Pipe error.") < dev.err.index(b"Expecting i or w"), repr(dev.err))
dev.op("zk"); dev.long(3); dev.send(b"abc")
c.eq("'z' other answer", dev.read(2), b"z\0")
dev.op("mx")
c.eq("'m' 'x' answer", dev.byte(), "A")
dev.stderr_until(b"Bad operation to device driver: m x.")
c.eq("the loop goes on", dev.simple("W"), "W")
# amdiff: pairs whose slot is not a whole number 1 to 200 are ignored.
bad = [(0, 5), (201, 5), (float("nan"), 5), (1.5, 5), (-3, 5), (1e9, 5), (9, 3)]
dev.diff(bad)
again = dev.start([])  # a later start answers the live block
c.eq("good pair applied", again[8], 3.0)
c.eq("bad pairs ignored", [again[i] for i in range(200) if i != 8], [block[i] for i in range(200) if i != 8])
rc, err = dev.finish()
c.eq("clean end", rc, 0)

# After 'M', 'D' and 'E' the list is one kind-7 entry of all 200 slots, and
# the live block keeps the change.
dev = Device("psfiledev", cwd=d, env={"VOREL_DEVICE_DUMP": "1"})
dev.start([])
dev.diff([(9, 2)])
c.eq("E", dev.simple("E"), "E")
c.eq("d", dev.simple("d"), "d")
live = dev.start([])
rc, err = dev.finish()
kinds = [l for l in err.splitlines() if l.startswith("kind ")]
c.eq("list after a new page", kinds, ["kind 7 n 200"])
c.eq("live block after the eject", live[8], 2.0)

# BATCH: tek4014dev refuses graphic input with 'A'.
dev = Device("tek4014dev", cwd=d, env={"BATCH": "1"})
dev.start([0])
dev.op("Q"); dev.long(5)
c.eq("'Q' in batch", dev.byte(), "A")
dev.stderr_until(b"Error:  No graphic input in background\n")
dev.finish()

# An opcode outside the table: the two messages, 'A', and the program ends.
dev = Device("psfiledev", cwd=d)
dev.start([])
dev.op("?")
c.eq("unknown opcode answer", dev.byte(), "A")
rc, err = dev.finish()
c.ok("unknown opcode messages", "Pipe error.\nBad operation to device driver: ?.\n" in err, err)
c.ok("unknown opcode ends the program", rc != 0, str(rc))

# A payload that ends early ends the program without drawing or answering.
dev = Device("psfiledev", cwd=d)
dev.start([])
dev.op("L"); dev.long(2); dev.floats([0.1, 0.2, 0.3])
rc, err = dev.finish()
c.ok("short payload ends the program", rc != 0 and dev.rest == b"", "%s %r" % (rc, dev.rest))

# Counts: negative, or implying more than 1 GiB, end the program at once.
for n in (-1, 1 << 40, (1 << 30) // 8 + 1):
    dev = Device("psfiledev", cwd=d)
    dev.start([])
    dev.op("L"); dev.long(n)
    c.eq("count %d: no answer" % n, dev.read(1), b"")
    rc, err = dev.finish()
    c.ok("count %d ends the program" % n, rc != 0, str(rc))

# A polyline too big for the memory left: 'A' with the message, its payload
# read and dropped, so the next command is read in step.
n = 1 << 22  # 16 MB an array; the program may have 24 MB
dev = Device("psfiledev", cwd=d, data_limit=24 << 20)
dev.start([])
dev.op("L"); dev.long(n); dev.send(bytes(8 * n))
c.eq("no memory for the arrays", dev.byte(), "A")
dev.stderr_until(b"Out of memory. Restart Tovan.")
c.eq("the next command in step", dev.simple("W"), "W")
c.eq("a polyline after it", dev.xy("L", [0.25, 0.75], [0.5, 0.5]), [0.75, 0.5])
rc, err = dev.finish()
c.eq("clean end after no memory", rc, 0)

# The other commands whose payload may be too big for the memory left: the
# array that cannot be held and the rest of the payload are read and
# dropped, so their bytes (here a text of commands "XWEX...") are never
# carried out; the command gets 'A' and the next one is read in step.
n = 1 << 25  # 32 MB
big = b"XWEX" * (n // 4)
payloads = {
    "text": b"T" + struct.pack("=q3f", n, 0.5, 0.5, 0.5) + big,
    "segments": b"S" + struct.pack("=q", n // 16) + big,
    "image": b"i" + struct.pack("=q2fq2fq", 2, 0, 1, 2, 0, 1, n // 4) + big + struct.pack("=3fq", 0, 1, -1, 0),
    "printgraph": b"s" + struct.pack("=q", n) + big,
    "hook": b"h" + struct.pack("=qq", 101, n // 4) + big + struct.pack("=q", 2) + struct.pack("=2f", 1, 2),
    "prolog": b"zpAp" + struct.pack("=qq", 2, n) + big + struct.pack("=q", 4) + b"/a\0\0",
    "title": b"zpt" + struct.pack("=q", n) + big,
    "colours": b"zpcg" + struct.pack("=qq", n // 4, 1) + big,
}
for what, payload in payloads.items():
    dev = Device("psfiledev", cwd=d, data_limit=24 << 20)
    dev.start([])
    import threading
    sender = threading.Thread(target=dev.send, args=(payload,), daemon=True)
    sender.start()
    c.eq(what + ": no memory", dev.read(1, timeout=30), b"A")
    sender.join(30)
    c.eq(what + ": the next command in step", dev.simple("W"), "W")
    c.eq(what + ": a polyline after it", dev.xy("L", [0.25, 0.75], [0.5, 0.5]), [0.75, 0.5])
    rc, err = dev.finish()
    c.ok(what + ": the message", "Out of memory. Restart Tovan." in err, err)
    c.eq(what + ": clean end", rc, 0)

# A locator maximum is only what the engine will take: psfiledev asked for
# 2^27 points (as many as a frame may announce) with 24 MB of memory reads
# the points typed and answers, where it used to ask for 1 GiB at once.
# Typed points far off the page are held there (a billion rasters), and
# "nan" ends the input like a line that is not two numbers.
dev = Device("psfiledev", cwd=d, data_limit=24 << 20, stdin=subprocess.PIPE)
dev.proc.stdin.write(b"1e30,0.5\n0.5,0.25\nnan,1\n0.75,0.75\n")
dev.proc.stdin.close()
blk = dev.start([])
dev.op("Q"); dev.long((1 << 30) // 8)
c.eq("'Q' of 2^27 points answered", dev.byte(), "Q")
k = dev.read_long()
xs, ys = dev.read_floats(k), dev.read_floats(k)
c.eq("'Q' points before the nan", k, 2)
if k == 2:
    c.ok("a far point is held on the right, not wrapped round", xs[0] > 0 and math.isfinite(xs[0]), repr(xs))
    c.ok("the point after it", abs(xs[1] - 0.5) < 0.01 and abs(ys[1] - 0.25) < 0.01, repr((xs, ys)))
c.eq("'Q': the next command in step", dev.simple("W"), "W")
rc, err = dev.finish()
c.eq("'Q': clean end", rc, 0)

# Label blocks ('b' brushing): a label count the block's bytes cannot hold
# (each label has at least its zero byte), a length beyond what the total
# has left, or lengths that do not add up to the total: "Pipe error." and
# the program ends, without keeping memory for what the count claims.
def brush(cols, blocks):
    return b"b" + struct.pack("=qqqq", 0, cols, 0, 0) + blocks
bad_blocks = {
    "count beyond the bytes": (brush(1 << 26, struct.pack("=q", 0)), b"count 67108864, 0 bytes"),
    "length beyond the total": (brush(2, struct.pack("=qq", 3, 2) + b"a\0" + struct.pack("=q", 5)), b"length 5, 1 bytes"),
    "lengths short of the total": (brush(1, struct.pack("=qq", 9, 2) + b"a\0"), b"total 9, 2 bytes"),
}
for what, (frame, diag) in bad_blocks.items():
    dev = Device("psfiledev", cwd=d, data_limit=24 << 20)
    dev.start([])
    dev.send(frame)
    c.eq(what + ": no answer", dev.read(1), b"")
    rc, err = dev.finish()
    c.ok(what + ": the program ends", rc != 0, str(rc))
    c.ok(what + ": the messages", "Pipe error.\nBad label block for 'b' from the engine: " in err and diag.decode() in err, err)
# A good block is read as before: the brushing refusal, 'b', no rows.
dev = Device("psfiledev", cwd=d)
dev.start([])
dev.send(b"b" + struct.pack("=qq", 1, 2) + struct.pack("=2f", 1, 2) + struct.pack("=qq", 0, 0)
         + struct.pack("=qq", 5, 2) + b"a\0" + struct.pack("=q", 3) + b"bc\0"
         + struct.pack("=qq", 2, 2) + b"r\0" + struct.pack("=q", 0))
c.eq("good label blocks: answer", dev.byte(), "b")
c.eq("good label blocks: no rows chosen", dev.read_long(), 0)
rc, err = dev.finish()
c.eq("good label blocks: clean end", rc, 0)

c.close()
