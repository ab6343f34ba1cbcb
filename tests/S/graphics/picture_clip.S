# A displayed picture draws what the plot it holds drew: its titles, labels
# and axes, drawn outside the plot region, stay on the page of every
# PostScript device (ghostscript's pages of the plot and of the picture are
# the same raster), and the plot region is the plot's again afterwards.
same.page <- function(a, b) {
	r <- function(f, o) system(paste("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r60 -sOutputFile=", o, " ", f, " 2>&1; echo $?", sep = ""), intern = T)
	c(r(a, "a.pgm"), r(b, "b.pgm"), system("cmp -s a.pgm b.pgm; echo $?", intern = T))
}
mk <- function() plot(1:10, main = "Title", xlab = "X label", ylab = "Y label")
opens <- list(function(f) postscript(file = f), function(f) postscript(file = f, horizontal = T),
	function(f) ps.file(file = f))
for(leg in c(T, F)) {
	use.legacy.graphics(leg)
	for(open in opens) {
		open("plot.ps"); mk(); dev.off()
		open("pic.ps"); p <- picture(mk()); before <- par("plt"); display(p); after <- par("plt"); dev.off()
		print(c(same.page("plot.ps", "pic.ps"), identical(before, after)))
	}
}
# a picture of a plot drawn with xpd set, and one displayed over a
# different layout: the clip follows what the picture sets
use.legacy.graphics(T)
postscript(file = "plot.ps"); par(xpd = T); plot(1:3); points(4, 0); dev.off()
postscript(file = "pic.ps"); p <- picture({par(xpd = T); plot(1:3); points(4, 0)}); par(mar = c(8, 8, 8, 8)); display(p); dev.off()
same.page("plot.ps", "pic.ps")
# a clip set by name: the user limits are the rectangle and xpd is 0
postscript(file = "c.ps"); plot(1:10); gr.set(clip = c(0, 0, 10, 5)); par("usr"); par("xpd"); gr.query("clip"); dev.off()
