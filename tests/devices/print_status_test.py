"""A print command that fails is reported with its exit status, for
PostScript pages (psfiledev's own pages) and LaserJet prints (printgraph
on a terminal device); one that succeeds, or is still running after a
second, is not, and the program answers while it runs on."""
import os
import struct

from devlib import Device, Checks, tempdir, identity, text_option, s_prolog

c = Checks()
PROLOG = s_prolog()

d = tempdir()


def command(name, body):
    path = os.path.join(d, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, 0o755)
    return "'%s'" % path


# command -> the status reported, or None for no report
cases = [
    (command("fails", "exit 1"), 1),
    (command("fails3", "cat \"$1\" > /dev/null; exit 3"), 3),
    (command("killed", "kill -9 $$"), 137),
    ("'%s/no such printer'" % d, 127),
    (command("prints", "cp \"$1\" \"$1.printed\""), None),
    (command("slow", "sleep 2; exit 4"), None),  # still running when the program goes on
]


def postscript(cmd):
    dev = Device("psfiledev", cwd=d)
    dev.start([0, 0, 0, 1, 0, 18, 36, 594, 756] + text_option("letter") + text_option("page.ps"))
    dev.ps_strings("Ap", PROLOG)
    dev.ps_strings("f", ["Helvetica"])
    dev.ps_option("cg", struct.pack("=qq2f", 2, 1, 0.0, 0.5))
    dev.ps_option("r", struct.pack("=4f", 18, 36, 594, 756))
    dev.ps_string("C", cmd)
    dev.xy("L", [0.1, 0.9], [0.1, 0.9])
    c.eq("page echo", dev.simple("E"), "E")
    return dev.finish()[1], "Possible error in executing that commmand (status=%d)."


def laserjet(cmd):
    dev = Device("tek4014dev", cwd=d)
    dev.start([0])
    dev.diff(identity())
    dev.xy("L", [100, 1000], [100, 1000])
    b = ('1 0 1 300 0 0 -1 -1 "laserjet" "%s" "page.pcl" "" ""' % cmd.replace('"', "")).encode()
    dev.op("s")
    dev.long(len(b))
    dev.send(b)
    c.eq("printgraph echo", dev.byte(), "s")
    return dev.finish()[1], "Possible error in executing print command (status=%d)."


for writer in (postscript, laserjet):
    for cmd, status in cases:
        err, message = writer(cmd)
        what = "%s %s" % (writer.__name__, os.path.basename(cmd))
        c.ok(what + ": the command was started", "executing command" in err, err)
        if status is None:
            c.ok(what + ": no failure reported", "Possible error" not in err, err)
        else:
            c.ok(what + ": status %d reported" % status, (message % status) in err, err)

c.close()
