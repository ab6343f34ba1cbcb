"""File-backed buffers on a disk with less room than their writers reserve
ahead: two row files of 2.4 MB each through a pipeline, on a small ext4
file system (a loop device) with 8 MB free.  A reserve that the disk cannot
give whole keeps nothing (ext4 keeps the blocks a failed reserve had), so
both files are written whole; rows past the room are refused with the
device-full message, and nothing stays taken past the rows.  The file
system is made only where a loop device can be mounted (it needs
privileges): elsewhere the test says so and checks nothing."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import dqk

failures = []


def expect(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "  " + detail))
    if not ok:
        failures.append(name)


tmp = tempfile.mkdtemp(prefix="dqk_full_")
image, mnt = os.path.join(tmp, "fs.img"), os.path.join(tmp, "mnt")
os.mkdir(mnt)
with open(image, "wb") as f:
    f.truncate(32 << 20)
made = subprocess.run(["mkfs.ext4", "-q", "-F", image], capture_output=True).returncode == 0 and \
    os.geteuid() == 0 and subprocess.run(["mount", "-o", "loop", image, mnt], capture_output=True).returncode == 0
if not made:
    print("a loop device cannot be mounted here (it needs privileges): the full-disk cases are left out")
    shutil.rmtree(tmp, ignore_errors=True)
    sys.exit(0)


def free():
    os.sync()
    st = os.statvfs(mnt)
    return st.f_bavail * st.f_frsize


def pipeline(rows):
    return f"""
    load $BASE
    new pipe DQKPipeline
    new nr DQKProcNullReader
    new id DQKProcIdentity
    new nw DQKProcNullWriter
    new a DQKBackingFileBuf
    new b DQKBackingFileBuf
    set a backing.file.name "{mnt}/a.bin"
    set b backing.file.name "{mnt}/b.bin"
    set a num.columns 3
    set b num.columns 3
    set nr total.rows {rows}
    set nr outbuf a
    set id inbuf a
    set id outbuf b
    set nw inbuf b
    set pipe add.proc nr
    set pipe add.proc id
    set pipe add.proc nw
    set pipe add.buf a
    set pipe add.buf b
    set pipe init
    set pipe execute 0
    get nw rows.done
    get a error
    get b error
    """


def row_file_ok(path, rows):
    """Row a of the null reader's rows holds a, a + 1, a + 2, big-endian."""
    data = open(path, "rb").read()
    if len(data) != rows * 24:
        return False
    vals = struct.unpack(">%dd" % (rows * 3), data)
    return all(vals[3 * a + c] == a + c for a in range(0, rows, 997) for c in range(3)) and \
        vals[-3:] == (rows - 1, rows, rows + 1)


try:
    with open(os.path.join(mnt, "filler"), "wb") as f:
        f.write(b"\0" * (free() - (8 << 20)))
    room = free()
    out = dqk.run(pipeline(100000))
    expect("two row files of 2.4 MB on 8 MB free: every row through", out.endswith(
        "nw rows.done = int64 100000\na error = string NULL\nb error = string NULL\n"), out[-300:])
    expect("both row files whole", row_file_ok(f"{mnt}/a.bin", 100000) and row_file_ok(f"{mnt}/b.bin", 100000))
    taken = room - free()
    expect("no more of the disk taken than the rows' blocks", taken <= 2 * 2400000 + (256 << 10), str(taken))
    os.remove(f"{mnt}/a.bin")
    os.remove(f"{mnt}/b.bin")
    # Rows past the room: refused as the device being full, and the disk's
    # room not held past the rows written.
    out = dqk.run(pipeline(400000))
    expect("rows past the room: the device-full message",
           "output device full while writing to " + mnt in out, out[-300:])
    held = sum(os.stat(os.path.join(mnt, f)).st_blocks * 512 - os.path.getsize(os.path.join(mnt, f))
               for f in ("a.bin", "b.bin"))
    expect("rows past the room: no blocks held past the files' ends", held <= 256 << 10, str(held))
finally:
    subprocess.run(["umount", mnt], capture_output=True)
    shutil.rmtree(tmp, ignore_errors=True)
sys.exit(1 if failures else 0)
