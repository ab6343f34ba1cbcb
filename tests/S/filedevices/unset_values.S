# Graphics values without a number (NA, NaN, infinities) reaching the file
# devices, found by random sequences of calls: each file is opened by its
# reader, and no NaN or -2^63 reaches it.
sh <- function(cmd) system(cmd, intern = T)
gs <- function(f) sh(paste("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage", f, "2>&1; echo $?"))
nan <- function(f) sh(paste("grep -a -c -i -E '(^|[^a-z])-?nan([^a-z]|$)|9\\.22337e\\+18'", f, "; true"))
# The graphics library: text and mtext take an in-line srt or adj of NA
# (the logical constant, as typed) as the numeric NA: the label is not
# drawn, where the call failed with an internal error.
postscript(file = "a.ps")
plot(1:3)
text(1, 1, "na1", srt = NA)
text(2, 2, "na2", adj = NA)
mtext("na3", adj = NA)
text(c(1, 2, 3), c(1, 2, 3), c("one", "two", "three"), adj = c(0, NA, 1))
dev.off()
gs("a.ps")
sh("grep -a -c -E '\\((na1|na2|na3|two)\\)' a.ps; true")
sh("grep -a -c -E '\\((one|three)\\)' a.ps")
# A line type NA (left by a call that failed: its in-line parameters stay
# set) or beyond single precision leaves the line type as it was (1); a
# finite one is held at a billion; none is -2^63 written into the file.
postscript(file = "b.ps")
plot(1:3)
lines(c(0, 0), 5, lty = NA)
par("lty")
par(lty = 1e300)
par("lty")
lines(1:3)
par(lty = 1e10)
par("lty")
lines(3:1)
dev.off()
gs("b.ps")
nan("b.ps")
# The PDF device writes a text at an angle with no value (srt = Inf, or
# 1e300 beyond single precision) unrotated, not a text matrix of NaN.
pdf.graph(file = "c.pdf")
plot(1:3)
text(2, 2, "x", srt = 1e300)
text(2, 2.5, "y", srt = Inf)
dev.off()
sh("qpdf --check c.pdf > /dev/null 2>&1; echo $?; qpdf --qdf --object-streams=disable c.pdf c2.pdf")
gs("c.pdf")
nan("c2.pdf")
# both labels are there, upright: a text matrix whose second and third
# entries are zero, before the label's string
sh("grep -a -B1 -E '^\\((x|y)\\) Tj' c2.pdf | grep -c -E '^[0-9.]+ 0.0000 -0.0000 [0-9.]+ [0-9.]+ [0-9.]+ Tm'")
# The pic device: a width or a size with no value (the in-line lwd = NA
# and cex = NA of a call that failed stay set) is the plain one: groff
# takes no ".ps nan".
use.legacy.graphics(T)
pic("d.pic")
points(1:3, lwd = NA, cex = NA)
lines(1:3, type = "h")
text(0.5, 0.5, "t")
dev.off()
nan("d.pic")
sh("groff -p -z -ww d.pic 2>&1; echo $?")
# persp puts back the line style it found, truncated to whole numbers; a
# width no integer holds (NaN after par(lwd = NA)) comes back as it was,
# where it came back as -2^63 and went into the file.
postscript(file = "e.ps")
par(lwd = NA)
persp(matrix(c(1, 2, 3, 4), 2))
par("lwd")
lines(1:3)
par(lwd = 2.7)
persp(matrix(c(1, 2, 3, 4), 2))
par("lwd")
dev.off()
gs("e.ps")
nan("e.ps")
# An axis after a plot that failed setting up its scale (no number of
# intervals) draws no ticks, where a negative count ended the session.
use.legacy.graphics(F)
postscript(file = "f.ps")
par(xaxs = "i")
plot(c(-1, 0, 1), xlim = c(NA, 1))
axis(1)
axes()
plot(1:3)
dev.off()
1 + 1
gs("f.ps")
