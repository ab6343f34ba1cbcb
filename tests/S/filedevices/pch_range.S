# A plotting character with no whole number an int can hold (beyond 2^31
# either way, infinite, NaN) is a symbol no table has: every file device
# draws nothing for it, so a page with such points is the very file of the
# page without them.  The date lines are left out of the comparison.
page <- function(open, file, p) {
	system(paste("rm -f", file))
	open(file)
	plot(1:3, type = "n", axes = F)
	lines(1:3, 1:3)
	if(length(p)) points(c(1.5, 2), c(2, 2.5), pch = p)
	dev.off()
	invisible(system(paste("grep -av Date", file, ">", paste(file, length(p), sep = "."))))
}
same <- function(file)
	system(paste("cmp -s ", file, ".0 ", file, ".1 && echo same || echo differs", sep = ""), intern = T)
# The graphics library keeps the low byte of the truncated value, exactly
# at any size (1e30 gives 0, a square); a missing or infinite value is not
# valid, as NA is: a warning each, and no point, where a square was drawn.
pairs <- list(list(1e30, 0), list(NaN, NA), list(Inf, NA), list(-Inf, NA))
for(pr in pairs) {
	page(postscript, "g", pr[[2]])
	system("mv g.1 g.0")
	page(postscript, "g", pr[[1]])
	cat(format(pr[[1]]), same("g"), "\n")
}
postscript("g")
par(pch = Inf)
par("pch")
dev.off()
use.legacy.graphics(T)
opens <- list(postscript = postscript, ps.file = ps.file, pdf.graph = pdf.graph, pic = pic,
	hpgl = hpgl, printer = function(f) printer(file = f), wmf.graph = wmf.graph,
	laserjet.file = laserjet.file)
for(d in names(opens))
	for(p in list(2^31, -1e10, Inf, NaN)) {
		page(opens[[d]], "g", numeric(0))
		page(opens[[d]], "g", p)
		cat(d, format(p), same("g"), "\n")
	}
# par("pch") of such a value is NA.
postscript("g")
par(pch = 1e30)
par("pch")
par(pch = NaN)
par("pch")
dev.off()
