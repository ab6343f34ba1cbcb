# The display list keeps a hatched polygon as its call, not as its
# segments: each fill of a self-crossing outline of 10^5 random points at
# 10 lines an inch (over a million segments) kept about 200 bytes a
# segment, 220 MB, on the list; now two more such fills (after one that
# sets up the session's storage) take less than 16 MB.
sh <- function(cmd) system(cmd, intern = T)
rss <- function() as.numeric(sh("grep VmRSS /proc/$PPID/status | tr -s ' ' | cut -d' ' -f2")) / 1024
set.seed(3)
x <- runif(1e5)
y <- runif(1e5)
postscript(file = "/dev/null")
plot(0:1, 0:1, type = "n", axes = F)
polygon(x, y, density = 10, border = F)
r0 <- rss()
polygon(x, y, density = 10, border = F)
polygon(x, y, density = 10, angle = 135, border = F)
rss() - r0 < 16
dev.dump(T)
dev.off()
# A replay draws the page as it was drawn, byte for byte: on PostScript
# (lines drawn by the device) and on pic, HP-GL and the character printer
# (which hatch their filled polygons too, through the same entries: pic's
# replay drew those fills three times and the list grew by the fill's
# lines at each replay).  Long and short outlines, pieces separated by NA,
# a logarithmic axis, a solid fill, text.
page <- function() {
	plot(c(1, 100), c(1, 100), type = "n", log = "x")
	polygon(1 + 99 * x[1:3000], 1 + 99 * y[1:3000], density = 30, angle = 20, col = 2)
	polygon(c(2, 50, 20, NA, 60, 90, 90), c(2, 5, 40, NA, 60, 60, 95), density = 12, angle = 90)
	polygon(c(5, 9, 9, 5), c(70, 70, 90, 90), col = 3)
	text(50, 50, "label")
}
pages <- "awk '/^%%Page:/ { n++ } /^%%Trailer/ { n = 0 } n && !/^%%Page:/ { print > (FILENAME \".\" n) }'"
postscript("r.ps"); page(); dev.redraw(); dev.off()
sh(paste(pages, "r.ps; cmp r.ps.1 r.ps.2 && test `grep -c ' L$' r.ps.1` -gt 50000 && echo same"))
sh("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage r.ps 2>&1; echo $?")
pic("r.pic"); page(); dev.redraw(); dev.redraw(); dev.off()
# (the pages differ in the lines that set the point size the first time)
sh("csplit -s -f r.pic. r.pic '/^\\.PS/' '{*}'; grep -v '^\\.' r.pic.01 > r.pic.a; for i in 2 3; do grep -v '^\\.' r.pic.0$i | cmp r.pic.a - && echo same; done")
printer(file = "r.prt"); page(); dev.redraw(); dev.off()
sh("awk 'BEGIN { RS = \"\\f\" } NR > 1 { print > (\"r.prt.\" NR) }' r.prt; cmp r.prt.2 r.prt.3 && echo same")
# A page copied onto another device of the same size and replayed there is
# the page drawn on it.
postscript("c1.ps"); page(); a <- dev.cur()
postscript("c2.ps"); dev.copy(a); dev.redraw(); dev.off(); dev.off()
sh(paste(pages, "c1.ps c2.ps; cmp c1.ps.1 c2.ps.1 && echo same"))
# The legacy graphics shade a legend's boxes (and stacked bars) as
# rectangles, kept as their calls too: one entry a box.
use.legacy.graphics(T)
postscript("l.ps")
plot(c(0, 10), c(0, 10), type = "n")
legend(1, 9, c("a", "b", "c"), density = c(5, 100, 300), angle = c(0, 45, 135))
dev.redraw()
dev.off()
sh(paste(pages, "l.ps; cmp l.ps.1 l.ps.2 && test `grep -c ' L$' l.ps.1` -gt 100 && echo same"))
