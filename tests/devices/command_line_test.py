"""The device programs and xrmresource started from a shell with what a
user may mistype.  A device program started without the engine's pipes
says so (status 1) whatever its arguments; xrmresource rewrites only a
regular file (a FIFO, a device or a directory is refused at once, the
file unchanged) and, given a link, rewrites the file it names and keeps
the link."""
import os
import subprocess

from devlib import BUILD, Checks, program, tempdir

c = Checks()
d = tempdir()

# --- device programs without descriptors 15 and 16
for prog in ("psfiledev", "pclfiledev", "tek4010dev", "tek4014dev", "vistarMotif"):
    path = program(prog)
    if not os.path.exists(path):
        continue
    for args, fd_open in (([], None), (["-h"], None), (["--help", "x"], None), ([], 15)):
        # fd_open: descriptor 15 given (from /dev/null), 16 still missing
        pass_fds = ()
        extra = None
        if fd_open:
            extra = os.open("/dev/null", os.O_RDONLY)
            os.dup2(extra, fd_open)
            pass_fds = (fd_open,)
        try:
            p = subprocess.run([path] + args, stdin=subprocess.DEVNULL, capture_output=True, timeout=20,
                               pass_fds=pass_fds, env={"PATH": "/usr/bin:/bin", "DISPLAY": ":9999"})
        finally:
            if fd_open:
                os.close(fd_open)
                os.close(extra)
        missing = 16 if fd_open else 15
        c.eq("%s %s: status" % (prog, args), p.returncode, 1)
        c.eq("%s %s: message" % (prog, args), p.stderr.decode(),
             "%s: descriptor %d is not open (a device program is started by the engine)\n" % (prog, missing))

# --- xrmresource given what is not a regular file
XRM = os.path.join(BUILD, "platform", "xrmresource")
LINES = "vistarMotif*colorScheme: dark\nvistarMotif*font: fixed\nother*colorScheme: x\n"
res = os.path.join(d, "res")
with open(res, "w") as f:
    f.write(LINES)
fifo = os.path.join(d, "fifo")
os.mkfifo(fifo)
os.mkdir(os.path.join(d, "adir"))
for label, target in (("fifo", fifo), ("/dev/zero", "/dev/zero"), ("/dev/full", "/dev/full"),
                      ("directory", os.path.join(d, "adir"))):
    try:
        p = subprocess.run([XRM, "vistarMotif", "colorScheme", target], capture_output=True, timeout=10)
        c.eq("xrmresource %s: status" % label, p.returncode, 1)
        c.eq("xrmresource %s: message" % label, p.stderr.decode(),
             "xrmresource: %s is not a regular file\n" % os.path.realpath(target))
    except subprocess.TimeoutExpired:
        c.ok("xrmresource %s: ends" % label, False, "(waited 10 s)")
c.eq("xrmresource: nothing left beside", sorted(os.listdir(d)), ["adir", "fifo", "res"])

# a link (absolute and relative, through two links) is kept; its file is rewritten
for label, make in (("link", lambda l: os.symlink(res, l)),
                    ("relative link of a link", lambda l: (os.symlink("res", l + "0"), os.symlink(os.path.basename(l) + "0", l)))):
    with open(res, "w") as f:
        f.write(LINES)
    link = os.path.join(d, "link")
    for x in (link, link + "0"):
        if os.path.lexists(x):
            os.unlink(x)
    make(link)
    p = subprocess.run([XRM, "vistarMotif", "colorScheme", link], capture_output=True, timeout=10)
    c.eq("xrmresource %s: status" % label, (p.returncode, p.stderr), (0, b""))
    c.eq("xrmresource %s: still a link" % label, os.path.islink(link), True)
    with open(res) as f:
        c.eq("xrmresource %s: its file rewritten" % label, f.read(),
             "vistarMotif*font: fixed\nother*colorScheme: x\n")

c.close()
