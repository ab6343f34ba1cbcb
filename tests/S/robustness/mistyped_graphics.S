# Graphics calls typed with the wrong values, on a file device: the call ends
# in an error or draws what it can, the session goes on, and the file still
# opens in its reader.  A graphics parameter that is infinite or NA once went
# into the PostScript file as the names "inf" and "nan", which stop the
# interpreter; an NA or empty-string hatching angle once sent the bar hatching
# round an unbounded count of lines until memory ran out; labels of length
# zero once divided by zero.
gs <- "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage"
postscript(file = "a.ps")
plot(1:3, lwd = Inf)
plot(1:3, font = Inf)
plot(1:3, srt = NA)
plot(1:3, crt = Inf)
plot(1:3, adj = NaN, lty = -Inf)
par(lwd = Inf)
lines(1:3, 3:1)
dev.off()
system(paste(gs, "a.ps 2>&1; echo $?"), intern = T)
system("grep -c -w -e inf -e nan a.ps || true", intern = T)
postscript(file = "b.ps")
barplot(1:3, angle = NA)
barplot(1:3, angle = "")
barplot(matrix(c(1.5, 2, 4, 8, 9, 3, 1, 7, 2, 5), 5), angle = NA)
barplot(1:3, angle = Inf, density = 5)
legend(1, 3, "a", angle = NA, density = 5)
text(matrix(c(1.5, 2, 4, 8, 9, 3, 1, 7, 2, 5), 5), 1:3, numeric(0))
text(1:3, 1:3, character(0))
dev.off()
system(paste(gs, "b.ps 2>&1; echo $?"), intern = T)
"still here"
# Hatching asked for denser than any device shows once drew every line
# asked for: barplot(density = 1e10) ran for minutes into a huge file, and
# an infinite density reached the library's bars as the largest integer
# and did the same.  Lines are never drawn closer than a thousandth of an
# inch (or the device's raster, where that is finer), so a density of 10^10
# draws what 1000 draws, at every angle; an infinite density is NA: no
# hatching in bars, pies and legends, and the polygon's error for NA.
sh <- function(cmd) system(cmd, intern = T)
now <- function() as.numeric(sh("date +%s.%N"))
same <- function(a, b) sh(paste("grep -v CreationDate", a, "> 1.tmp; grep -v CreationDate", b,
	"| cmp -s - 1.tmp; echo $?"))
hatched <- function(d, file) {
	postscript(file = file)
	barplot(1:3, density = d, angle = c(0, 45, 89.9))
	barplot(1:3, density = d, angle = c(90.1, 179.95, -30), horiz = T)
	plot(1:3)
	polygon(c(1, 2, 2), c(1, 1, 2), density = d, angle = 0.1)
	polygon(c(1, 2, 2), c(2, 2, 3), density = d, angle = 89.9)
	legend(1, 3, c("a", "b"), density = c(d, 100 * d), angle = c(0, 90))
	pie(1:3, style = list(density = c(d, d, 5), angle = c(0, 90, 45)))
	dev.off()
	invisible()
}
t0 <- now()
hatched(1e10, "c.ps")
hatched(1000, "d.ps")
hatched(100, "e.ps")
c(same("c.ps", "d.ps"), same("d.ps", "e.ps"), sh(paste(gs, "c.ps 2>&1; echo $?")))
now() - t0 < 30
postscript(file = "f.ps")
barplot(1:3, density = c(Inf, 1, Inf))
pie(1:3, style = list(density = c(Inf, 1, Inf)))
legend(1, 3, "a", density = Inf)
dev.off()
postscript(file = "g.ps")
barplot(1:3, density = c(NA, 1, NA))
pie(1:3, style = list(density = c(NA, 1, NA)))
legend(1, 3, "a", density = NA)
dev.off()
same("f.ps", "g.ps")
postscript(file = "h.ps")
plot(1:3)
polygon(c(1, 2, 2), c(1, 1, 2), density = NA)
polygon(c(1, 2, 2), c(1, 1, 2), density = Inf)
dev.off()
# the traditional functions refuse an infinite density; they too stop at
# the thousandth of an inch
use.legacy.graphics(T)
t0 <- now()
hatched(1e10, "c.ps")
hatched(1000, "d.ps")
c(same("c.ps", "d.ps"), sh(paste(gs, "c.ps 2>&1; echo $?")))
now() - t0 < 30
use.legacy.graphics(F)
# An interrupt stops a long hatching (here about 40 s of bars and minutes
# of a self-crossing outline of 10^5 random vertices hatched at the closest
# spacing): the call ends with "Interrupt" and the session goes on.
postscript(file = "/dev/null")
sh("(sleep 1; kill -INT $PPID) > /dev/null 2>&1 &")
t0 <- now()
x <- barplot(rep(1, 3000), density = 1e6, space = 0)
now() - t0 < 20
plot(1:2)
sh("(sleep 1; kill -INT $PPID) > /dev/null 2>&1 &")
t0 <- now()
polygon(runif(1e5, 1, 2), runif(1e5, 1, 2), density = 1e6)
now() - t0 < 8
dev.off()
"still here"
