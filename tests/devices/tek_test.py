"""The Tektronix programs' output bytes and cross-hair input, the text menu
and the file programs' typed-in locator."""
import os
import struct
import subprocess
import time

from devlib import Device, Checks, tempdir, identity

c = Checks()
GS = 29


def address(x, y, extra):
    b = [32 + y // 128, 96 + 4 * (y % 4) + x % 4, 96 + (y % 128) // 4, 32 + x // 128, 64 + (x % 128) // 4]
    return b if extra else b[:1] + b[2:]


def after(err, seq, n):
    """The n bytes after the first occurrence of seq."""
    at = err.find(bytes(seq))
    return list(err[at + len(seq):at + len(seq) + n]) if at >= 0 else None


d = tempdir()
for prog, extra in (("tek4014dev", True), ("tek4010dev", False)):
    dev = Device(prog, cwd=d)
    dev.start([0])
    dev.diff(identity())
    dev.xy("L", [0, 4095], [0, 3071])
    dev.xy("L", [100, 104], [100, 100])
    rc, err = dev.finish()
    err = dev.err
    if extra:
        c.eq("4014 address of (0, 0)", address(0, 0, True), [32, 96, 96, 32, 64])
        c.eq("4014 line to (4095, 3071)", after(err, [GS] + address(0, 0, True), 5), [55, 111, 127, 63, 95])
    c.eq(prog + ": (100, 100) to (104, 100)", after(err, [GS] + address(100, 100, extra), 2), [90, GS])

# A cross-hair report typed on a terminal.
master, slave = os.openpty()
dev = Device("tek4014dev", cwd=d, stdin=slave)
os.close(slave)
dev.start([0])
dev.diff(identity())
dev.op("qw")
dev.stderr_until(bytes([7, 27, 26]))
time.sleep(0.3)  # the program switches the terminal's modes (flushing input) before it reads
os.write(master, bytes([65, 32, 36, 32, 32]) + b"\n")
c.eq("cross-hair echo", dev.byte(), "q")
c.eq("cross-hair point", dev.read_floats(2), [16.0, 0.0])
c.eq("cross-hair button", dev.read_long(), 65)
dev.finish()
os.close(master)


def menu(typed):
    dev = Device("tek4014dev", cwd=d, stdin=subprocess.PIPE)
    dev.proc.stdin.write(typed)
    dev.proc.stdin.close()
    dev.start([0])
    items = [b"Plot\0", b"a\0", b"b\0"]
    dev.op("zm")
    dev.long(len(items), sum(len(i) for i in items), *[len(i) for i in items])
    dev.send(b"".join(items))
    answer = (dev.byte(), dev.read_long(), dev.read_long())
    rc, err = dev.finish()
    return answer, err


c.eq("menu: 2", menu(b"2\n")[0], ("z", 8, 2))
c.eq("menu: b", menu(b"b\n")[0], ("z", 8, 2))
answer, err = menu(b"3\nb\n")
c.eq("menu: 3 then b", answer, ("z", 8, 2))
c.ok("menu hint", "Enter an item from the menu, or 0 to exit\n" in err and "1: a\n2: b\n" in err, err)
c.eq("menu: end of input", menu(b"")[0], ("z", 8, 0))

# The file programs' typed-in locator.
dev = Device("psfiledev", cwd=d, stdin=subprocess.PIPE)
dev.proc.stdin.write(b"1.5, 2\n1.5\n")
dev.proc.stdin.close()
dev.start([])
dev.diff(identity(0, 10000, 0, 10000))
dev.op("Q")
dev.long(3)
c.eq("locator echo", dev.byte(), "Q")
n = dev.read_long()
c.eq("locator count", n, 1)
c.eq("locator point", dev.read_floats(2 * n), [1.0, 2.0])
rc, err = dev.finish()
c.ok("locator prompt", err.count("x,y: ") == 2, err)

# An interrupt while the page prompt waits answers 'B'; the loop goes on.
import signal
dev = Device("tek4014dev", cwd=d, stdin=subprocess.PIPE)
dev.start([1])
dev.op("E")
dev.stderr_until(b"GO?")
time.sleep(0.2)
dev.proc.send_signal(signal.SIGINT)
c.eq("interrupted page prompt", dev.byte(), "B")
c.eq("loop after the interrupt", dev.simple("W"), "W")
dev.proc.stdin.close()
dev.finish()

# A page-pause mode beyond the range of an integer is a positive mode: the
# page prompt, not the hard copy and its 30-second wait.
dev = Device("tek4014dev", cwd=d, stdin=subprocess.PIPE)
dev.start([1e30])
dev.op("E")
try:
    dev.stderr_until(b"GO?", timeout=5)
    prompted = True
except AssertionError:
    prompted = False
c.ok("pause 1e30 prompts", prompted, dev.err)
c.ok("pause 1e30 makes no hard copy", b"\x1b\x17" not in dev.err, dev.err)
dev.proc.stdin.close()
if prompted:
    c.eq("page after the prompt", dev.byte(), "E")
dev.finish()

c.close()
