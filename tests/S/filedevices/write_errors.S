# A device that cannot write its file says so, naming the file, and is gone
# after dev.off; a device whose opening fails is not left behind; a
# PostScript device needs fonts and a colour table it can use.
pdf.graph("/dev/full"); .Lines(c(0.1, 0.9), c(0.1, 0.9)); dev.off()
dev.cur()
postscript("/dev/full"); .Lines(c(0.1, 0.9), c(0.1, 0.9)); dev.off()
dev.cur()
pic("/dev/full"); .Lines(c(0.1, 0.9), c(0.1, 0.9)); dev.off()
dev.cur()
hpgl("/dev/full"); .Lines(c(0.1, 0.9), c(0.1, 0.9)); dev.off()
dev.cur()
printer(file = "/dev/full"); .Lines(c(0.1, 0.9), c(0.1, 0.9)); dev.off()
dev.cur()
# the command takes no input: the device is removed at once
pic(command = "true")
dev.cur()
postscript("f.ps", fonts = character(0))
postscript("f.ps", colors = numeric(0))
postscript("f.ps", colors = matrix(1, 2, 2))
dev.cur()
# a grey-level table and a three-column one are fine
postscript("g.ps", colors = c(0, 0.5))
plot(1:3)
dev.off()
postscript("h.ps", colors = matrix(c(0, 1, 0, 0, 0, 1), ncol = 3))
plot(1:3)
dev.off()
system("for f in g.ps h.ps; do gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage $f 2>&1; echo $?; done", intern = T)
