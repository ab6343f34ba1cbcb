"""psfiledev's file given as a device, a FIFO or a link, written afresh and
appended to ("la"): a device or FIFO is written in place (a full device
says the file could not be written), a link is followed to the file it
names and stays a link, and an append that cannot be done leaves that
file as it was.  An append renamed the file away and made a new one in its
place: through a link, the link became a plain file holding both drawings
while the file it named kept only the first; on a FIFO the program waited
for ever reading the old drawing from it."""
import atexit
import os
import stat
import struct
import subprocess
import threading

from devlib import Device, Checks, tempdir, text_option, s_prolog

c = Checks()
PROLOG = s_prolog()


def draw(cwd, path, append, k=0):
    dev = Device("psfiledev", cwd=cwd)
    try:
        dev.start([0, 0, 0, 0, 0, 18, 36, 594, 756] + text_option("letter") + text_option(path))
        dev.ps_strings("Ap", PROLOG)
        dev.ps_strings("f", ["Helvetica"])
        if append:
            dev.ps_option("la", struct.pack("=q", 1))
        dev.xy("L", [0.1, 0.9], [0.1 + 0.5 * k, 0.9])
        dev.simple("X")
    except AssertionError:
        dev.proc.kill()  # a program that waits for ever is not left behind
        dev.proc.wait()
        raise
    return dev.finish(timeout=20)[1]


def pages(text):
    return [l for l in text.splitlines() if l.startswith("%%Page:")]


class FifoReader:
    """A FIFO with a reader holding it open, collecting what is written."""
    def __init__(self, path):
        os.mkfifo(path)
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.data = b""
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        import select
        import time
        seen, until = False, time.time() + 15
        while time.time() < until:
            if not select.select([self.fd], [], [], 0.1)[0]:
                continue
            chunk = os.read(self.fd, 65536)
            if chunk:
                self.data, seen = self.data + chunk, True
            elif seen:
                return
            else:
                time.sleep(0.02)

    def text(self):
        self.thread.join()
        os.close(self.fd)
        return self.data.decode("latin-1")


def is_char_device(path):
    return stat.S_ISCHR(os.lstat(path).st_mode)


for append in (False, True):
    tag = "append" if append else "afresh"
    d = tempdir()
    # A link to a drawing of this system: the second drawing goes into the
    # file it names.
    draw(d, "named.ps", False)
    os.symlink("named.ps", os.path.join(d, "link.ps"))
    err = draw(d, "link.ps", append, 1)
    c.ok("%s: the link stays" % tag, os.path.islink(os.path.join(d, "link.ps")), err)
    c.eq("%s: pages in the file it names" % tag, pages(open(os.path.join(d, "named.ps")).read()),
         ["%%Page: 1 1", "%%Page: 2 2"] if append else ["%%Page: 1 1"])
    c.eq("%s: nothing else made" % tag, sorted(os.listdir(d)), ["link.ps", "named.ps"])
    # A link to a file not there yet makes it.
    os.symlink("later.ps", os.path.join(d, "dangling.ps"))
    err = draw(d, "dangling.ps", append)
    c.ok("%s: the dangling link stays" % tag, os.path.islink(os.path.join(d, "dangling.ps")), err)
    c.eq("%s: the file it names" % tag, pages(open(os.path.join(d, "later.ps")).read()), ["%%Page: 1 1"])
    # A FIFO with a reader gets the drawing.
    reader = FifoReader(os.path.join(d, "fifo.ps"))
    err = draw(d, "fifo.ps", append)
    got = reader.text()
    c.ok("%s: the FIFO got the drawing" % tag, got.startswith("%!PS-Adobe-") and pages(got) == ["%%Page: 1 1"], err)
    c.ok("%s: still a FIFO" % tag, stat.S_ISFIFO(os.lstat(os.path.join(d, "fifo.ps")).st_mode))
    # Devices of our own: the null one takes the drawing, the full one fails it.
    try:
        os.mknod(os.path.join(d, "null"), stat.S_IFCHR | 0o666, os.makedev(1, 3))
        os.mknod(os.path.join(d, "full"), stat.S_IFCHR | 0o666, os.makedev(1, 7))
        devices = True
    except PermissionError:
        devices = False
        print("device nodes cannot be made here (mknod needs the privilege): devices not tried")
    if devices:
        err = draw(d, "null", append)
        c.ok("%s: null device kept" % tag, is_char_device(os.path.join(d, "null")), err)
        err = draw(d, "full", append)
        c.ok("%s: full device kept" % tag, is_char_device(os.path.join(d, "full")))
        c.ok("%s: full device reported" % tag, 'Error writing postscript file "full".' in err, err)
    # A link to a drawing in a folder where no file can be made: an append
    # cannot move the old drawing aside and says so; the drawing stays.
    ro = os.path.join(d, "ro")
    os.mkdir(ro)
    draw(ro, "old.ps", False)
    before = open(os.path.join(ro, "old.ps")).read()
    os.chmod(ro, 0o555)
    if os.geteuid() == 0:
        subprocess.run(["chattr", "+i", ro], capture_output=True)
        atexit.register(subprocess.run, ["chattr", "-i", ro], capture_output=True)
    try:
        open(os.path.join(ro, "probe"), "w").close()
        os.unlink(os.path.join(ro, "probe"))
        closed = False
    except OSError:
        closed = True
    if closed and append:
        os.symlink(os.path.join(ro, "old.ps"), os.path.join(d, "into.ps"))
        err = draw(d, "into.ps", append, 1)
        c.ok("append into a closed folder: the link stays", os.path.islink(os.path.join(d, "into.ps")), err)
        c.eq("append into a closed folder: the drawing as it was", open(os.path.join(ro, "old.ps")).read(), before)
        c.ok("append into a closed folder: reported", "renaming" in err, err)
    if os.geteuid() == 0:
        subprocess.run(["chattr", "-i", ro], capture_output=True)
    os.chmod(ro, 0o755)

c.close()
