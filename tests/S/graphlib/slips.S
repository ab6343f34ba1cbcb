# Slips in graphics calls that the graphics library once drew or set without
# a word: a mistyped argument name, a colour given as a list, NA for a
# parameter, a missing on/off argument, values beyond single precision, a log
# value naming no axis.
sh <- function(cmd) system(cmd, intern = T)
gs <- "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage"
same <- function(a, b) sh(paste("grep -v CreationDate", a, "> 1.tmp; grep -v CreationDate", b,
	"| cmp -s - 1.tmp; echo $?"))
postscript(file = "a.ps")
# an argument that is neither a graphical parameter nor one of the
# function's own is refused before anything is drawn, in the words of the
# traditional routines
plot(1:10, colr = 2)
plot(1:10, typ = "l")
points(1:3, colr = 2)
lines(1:3, lyt = 2)
text(1, 1, "a", cexx = 2)
mtext("a", sidee = 2)
axis(1, att = 1:3)
title(mian = "x")
legend(1, 5, legend = "a", lyt = 1)
polygon(1:3, c(1, 3, 1), dens = 5)
segments(1, 1, 2, 2, colr = 2)
arrows(1, 1, 2, 2, lenght = 2)
barplot(1:3, colr = 2)
pie(1:3, colr = 2)
boxplot(1:10, colr = 2)
symbols(1:3, 1:3, circles = 1:3, colr = 2)
stars(matrix(1:12, 3), colr = 2)
axes(colr = 2)
# what the functions take is taken as before, abbreviated where they read
# a leading part, and a parameter that can only be queried changes nothing
plot(1:10, type = "l", main = "m", xlab = "x", las = 1, cra = 1)
text(2, 2, labe = "a")
mtext("a", si = 2)
legend(1, 5, leg = "a", lty = 1)
# par refuses such a name too, and sets nothing of the call
par(col = 3, foo = 1)
par("col")
# a value without a name that is no list of parameters is refused as the
# traditional par refuses it; lists give their parameters, also a list with
# names of its own (built with c()), which was passed over
par(1)
par(c(col = 2))
par(list(col = 2, 3))
par(list(col = 2), list(lty = 3))
unlist(par(c("col", "lty")))
par(c(list(col = 4), list(lty = 1)), cex = 2)
unlist(par(c("col", "lty", "cex")))
par(col = 1, cex = 1)
# a colour is a name, a colour string or a number
plot(1:3, col = list(1))
plot(1:3, col = list("red"))
plot(1:3, col = 1i)
par(fg = list(2))
barplot(1:3, col = list(2))
# NA for a parameter is refused, where it once set las, tck and lab to about
# 9.2e18 and turned xpd on; the parameter keeps its value
par(las = NA)
par(tck = NA)
par(xpd = NA)
par(lab = c(5, NA, 7))
unlist(par(c("las", "tck", "xpd", "lab")))
plot(1:3, tck = NA)
# a log value naming no axis draws the axes linear, with a warning
plot(1:10, log = "q")
par("xlog")
plot(1:10, log = "yx")
unlist(par(c("xlog", "ylog")))
# pie values beyond single precision are named as such, not as Inf or 0
pie(c(1e39, 1))
pie(c(1e-46, 1e-46))
dev.off()
sh(paste(gs, "a.ps 2>&1; echo $?"))
# an on/off argument given NA keeps its default: the same pages as without it
postscript(file = "b.ps")
boxplot(list(1:10, 1:100))
barplot(1:3)
symbols(1:3, 1:3, circles = 1:3)
plot(1:3)
mtext("m")
dev.off()
postscript(file = "c.ps")
boxplot(list(1:10, 1:100), varwidth = NA, confint = NA)
barplot(1:3, horiz = NA, beside = NA)
symbols(1:3, 1:3, circles = 1:3, add = NA)
plot(1:3)
mtext("m", outer = NA)
dev.off()
same("b.ps", "c.ps")
# a missing or infinite line width in a call is not valid: a warning, and no
# width of -2^63 (its conversion once gave that: a page painted black, or a
# width of -1e30 where the device holds values in range)
postscript(file = "w.ps")
plot(1:3, type = "l", lwd = NaN)
plot(1:3, type = "l", lwd = -Inf)
dev.off()
sh("grep -c 'e+[0-9]* Sw' w.ps || true")
sh(paste(gs, "w.ps 2>&1; echo $?"))
# PostScript takes a colour number too large for %g's integers as the entry
# of /Colors it stands for (7 entries: 1e10 is entry 4), one below 1 as the
# background
use.legacy.graphics(T)
postscript(file = "d.ps")
par(col = 1e10)
plot(1:3)
par(col = -1e10)
plot(1:3)
par(col = 2)
plot(1:3)
dev.off()
sh("grep ' Sc$' d.ps")
sh(paste(gs, "d.ps 2>&1; echo $?"))
# the PostScript-file program likewise (a file a page)
ps.file("e.ps", horizontal = F)
par(col = 1e10)
plot(1:3)
par(col = -1e10)
plot(1:3)
dev.off()
sh("grep -h ' SC$' e.ps 2e.ps")
sh(paste(gs, "e.ps 2e.ps 2>&1; echo $?"))
use.legacy.graphics(F)
