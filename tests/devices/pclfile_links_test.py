"""pclfiledev's page files under planted names: the one file of every page
("LaserJet.out") is appended to only when it is a plain file of the user's
own (a planted symbolic or hard link is passed over for a private file in
S_TMPDIR), and a new page file in S_TMPDIR (when the current directory
takes none) is created exclusively, private to its user, past a link
planted under the template's next name."""
import os
import stat

from devlib import Device, Checks, tempdir, text_option

c = Checks()


def options(onefile):
    return [4, 3, 0, onefile, 0, -1, 300, -1] + text_option("letter") + text_option("")


def one_page(cwd, tmpdir, onefile):
    dev = Device("pclfiledev", cwd=cwd, env={"S_TMPDIR": tmpdir})
    dev.start(options(onefile))
    dev.diff([(32, -1000), (33, 3000), (34, -1000), (35, 3000), (36, 0), (37, 1), (38, 0), (39, 1)])
    dev.xy("L", [100, 111], [500, 500])
    dev.simple("X")
    rc, err = dev.finish()
    return err if isinstance(err, str) else err.decode(errors="replace")


def pcl(path):
    data = open(path, "rb").read()
    return data.startswith(b"\x1bE") and data.endswith(b"\x1bE")


def private(path):
    st = os.lstat(path)
    return stat.S_ISREG(st.st_mode) and st.st_mode & 0o777 == 0o600


# A symbolic link planted as LaserJet.out in the current directory.
d, t, v = tempdir(), tempdir(), tempdir()
victim = os.path.join(v, "victim")
open(victim, "w").write("precious\n")
os.symlink(victim, os.path.join(d, "LaserJet.out"))
err = one_page(d, t, 1)
c.eq("victim of the symbolic link", open(victim, "rb").read(), b"precious\n")
c.ok("page in S_TMPDIR", pcl(os.path.join(t, "LaserJet.out")), err)
c.ok("private", private(os.path.join(t, "LaserJet.out")))
c.ok("message", "Cannot open file 'LaserJet.out' in current directory. Will try to open a file in %s." % t in err, err)
# a second page is appended to the file of the user's own
size = os.path.getsize(os.path.join(t, "LaserJet.out"))
one_page(d, t, 1)
c.ok("second page appended", os.path.getsize(os.path.join(t, "LaserJet.out")) > size)
c.eq("victim still", open(victim, "rb").read(), b"precious\n")

# A hard link to someone's file, and a link in S_TMPDIR too: no file at all.
d, t = tempdir(), tempdir()
victim2 = os.path.join(d, "victim2")
open(victim2, "w").write("precious\n")
os.link(victim2, os.path.join(d, "LaserJet.out"))
os.symlink(victim, os.path.join(t, "LaserJet.out"))
err = one_page(d, t, 1)
c.eq("victim of the hard link", open(victim2, "rb").read(), b"precious\n")
c.eq("victim of the link in S_TMPDIR", open(victim, "rb").read(), b"precious\n")
c.ok("no file could be had", "Cannot open file '%s/LaserJet.out'." % t in err, err)

# New page files: the current directory (/proc) takes none, so the page
# goes to S_TMPDIR, past a link planted under the template's first name.
t = tempdir()
os.symlink(victim, os.path.join(t, "lj.out.0001.lj"))
err = one_page("/proc", t, 0)
c.eq("victim of the template's name", open(victim, "rb").read(), b"precious\n")
made = sorted(n for n in os.listdir(t) if not os.path.islink(os.path.join(t, n)))
c.eq("one new file", made, ["lj.out.0002.lj"])
c.ok("its page", made and pcl(os.path.join(t, made[0])), err)
c.ok("private too", made and private(os.path.join(t, made[0])))

c.close()
