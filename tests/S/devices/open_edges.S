# Opening the file programs from S with awkward names and options.
# A print command gets a file name that begins with "-" as "./-...", so
# the command cannot read it as an option (ls lists the file).
ps.file("-lead.ps", print = T, command = "ls > seen.txt 2>&1")
plot(1:3)
dev.off()
system("for i in $(seq 200); do [ -s seen.txt ] && break; sleep 0.05; done; sleep 0.1; cat seen.txt", intern = T)
# A named file that cannot be made, with no S_TMPDIR to fall back on: no
# file anywhere else, the device is gone after dev.off.
setenv(c("S_TMPDIR" = ""))
ps.file("no such folder/x.ps")
plot(1:3)
dev.off()
dev.cur()
# Names and templates longer than the programs keep are refused, not cut
# short into another file.
ps.file(paste(rep("x", 200), collapse = ""))
laserjet.file(paste(rep("y", 128), collapse = ""))
laserjet.file(template = paste(rep("z", 150), collapse = ""))
dev.cur()
# NA options are refused by name.
ps.file("a.ps", horizontal = NA)
ps.file("a.ps", pointsize = NA)
ps.file("a.ps", onefile = NA)
laserjet.file("a.lj", resolution = NA)
tek4014(NA)
dev.cur()
# Paper names: every paper the programs know gives its region (the paper
# less 18 points at each edge); a name the LaserJet has no code for, or a
# mistyped one, is refused.
for(p in c("a6", "A10", "b0", "B7", "C", "E1", "c7", "dl", "Com-10", "commercial 10", "ledger", "Monarch"))
	print(round(.ps.file.region(p), 2))
ps.file("a.ps", paper = "A11")
ps.file("a.ps", paper = "lettr")
laserjet.file("a.lj", paper = "A3")
laserjet.file("a.lj", paper = "a44")
dev.cur()
ps.file("a6.ps", paper = "A6", horizontal = F)
plot(1:3)
dev.off()
x <- readLines("a6.ps")
x[grep("^%%BoundingBox", x)]
system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage a6.ps 2>&1; echo $?", intern = T)
# The file devices refuse a region or paper of the wrong length (they read
# four and two values).
postscript("r.ps", region = c(0, 0, 100))
pdf.graph("r.pdf", region = c(0, 0, 1))
pdf.graph("r.pdf", paper = 8.5)
dev.cur()
# What the program's PostScript needs is checked before the program starts,
# as the PostScript device does: no device is left behind (without a font
# the pages would not render).
ps.file("f.ps", fonts = character(0))
ps.file("m.ps", colors = matrix(1, 2, 2))
ps.file("n.ps", colors = c(NA, 0.5))
ps.file("c.ps", colors = numeric(0))
dev.cur()
# Sizes, resolutions and switches far beyond the page: a width is limited
# to the printable area, a resolution of 300 or more is 300, any nonzero
# switch is on, so these give the default pictures (landscape, 300 dots
# per inch, the whole page).
laserjet.file("d.lj")
plot(1:3)
dev.off()
laserjet.file("w.lj", width = 1e9, height = 1e30, resolution = 1e30, horizontal = 1e30)
plot(1:3)
dev.off()
system("cmp d.lj w.lj && echo same", intern = T)
ps.file("d.ps")
plot(1:3)
dev.off()
ps.file("w.ps", horizontal = 1e30)
plot(1:3)
dev.off()
box <- function(f) { x <- readLines(f); x[grep("^%%BoundingBox", x)] }
box("w.ps") == box("d.ps")
# A print command longer than the programs keep is refused, not run cut
# short.
ps.file("a.ps", print = T, command = paste("echo", paste(rep("w", 130), collapse = ""), "> c.txt; cat"))
dev.cur()
