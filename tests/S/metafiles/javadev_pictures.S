# The Java graphics device draws the picture the PostScript device draws for
# the same calls.  Each figure the receiver drew (in pixels, y down) is
# compared with the PostScript file's drawing steps by check_jdev.py; the
# PostScript page is 10.24 by 7.68 inches at 100 rasters per inch, so its
# rasters are the Java device's 1024 by 768 pixels, and 12.6 points give
# its characters the Java device's height of 21 rasters (1.2 times the
# point size), so the two lay plots out alike.
rcv <- "com/dalvarin/gdevice/GrzDeviceReceiver"
compare <- function(name, draw, psdraw = draw) {
	java.graph(c("width=1024", "height=768"))
	java.call(rcv, "clearLog", "()V")
	draw()
	writeLines(java.call(rcv, "drawn", "()Ljava/lang/String;"), paste(name, ".jd", sep = ""))
	java.call(rcv, "writePNG", "(Ljava/lang/String;)Z", list(paste(name, ".png", sep = "")))
	dev.off()
	postscript(paste(name, ".ps", sep = ""), width = 10.24, height = 7.68, region = c(0, 0, 800, 600),
		rasters = 100, pointsize = 12.6)
	psdraw()
	dev.off()
	system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/check_jdev.py", sep = ""),
		paste(name, ".jd", sep = ""), paste(name, ".ps", sep = "")), intern = T)
}
# the darkest red of a rectangle of the receiver's image (0 ink, 1 white)
ink <- function(file, w, h, x, y)
	as.numeric(system(paste("convert ", file, " -crop ", w, "x", h, "+", x, "+", y,
		" +repage -format '%[fx:minima.r]' info:", sep = ""), intern = T))
# a scatter plot with a title and axis labels (the y label rotated)
compare("scatter", function() plot(1:10, main = "t", xlab = "x", ylab = "y"))
# the title "t" above the plot, and the label "y" left of the axis, are on the image
ink("scatter.png", 40, 30, 513, 13) < 0.5
ink("scatter.png", 20, 30, 3, 359) < 0.5
# rotated text inside the plot
compare("srt", function() {
	plot(1:10, type = "n")
	text(5, 5, "rotated", srt = 90)
	text(3, 8, "left", adj = 0, srt = 45)
})
# four figures on the page, plotting symbols, a line plot and hatched bars
compare("mfrow", function() {
	par(mfrow = c(2, 2))
	plot(1:10, main = "a")
	plot(10:1, pch = 1, main = "b")
	plot(1:5, type = "l")
	barplot(c(3, 5, 2), names = c("a", "b", "c"))
})
# the plotting symbols 0 to 18 at twice the size, joined by dotted lines, in colours
compare("symbols", function() plot(1:19, pch = 0:18, cex = 2, col = 1:19, lty = 3, type = "b"))
# margin texts, axes of their own and a subtitle
compare("margins", function() {
	par(mar = c(5, 5, 5, 5))
	plot(1:3, axes = F)
	axis(1)
	axis(2, las = 1)
	mtext("side3", side = 3)
	mtext("side4", side = 4, line = 2)
	title(sub = "sub")
})
# two pages
compare("pages", function() {
	plot(1:3)
	plot(3:1, main = "two", type = "b", lty = 2, lwd = 2, col = 2)
})
# a picture displayed draws what the plot itself draws
compare("picture", function() display(picture(plot(1:10, main = "p"))), function() plot(1:10, main = "p"))
# logarithmic axes
compare("log", function() plot(c(1, 10, 100), c(5, 50, 500), log = "xy", main = "log"))
# an image: the cells where the PostScript device puts them (its figures),
# in the grey levels ghostscript shows for the PostScript file (the red of
# the pixel at the middle of each of the six cells, 0 to 255)
compare("image", function() image(1:4, 1:3, matrix(1:6, 3, 2)))
invisible(system("gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r100 -g1024x768 -dEPSCrop -sOutputFile=image-gs.png image.ps"))
grey <- function(file, x, y)
	as.numeric(system(paste("convert ", file, " -crop 1x1+", x, "+", y, " +repage -format '%[fx:round(255*r)]' info:",
		sep = ""), intern = T))
cells <- function(file) c(grey(file, 250, 240), grey(file, 530, 240), grey(file, 810, 240),
	grey(file, 250, 500), grey(file, 530, 500), grey(file, 810, 500))
# 1 - d / 15 with d = 1 + the integer part of 14 (z - 1) / 5: 102 51 0 238 204 153
cells("image-gs.png")
all(cells("image.png") == cells("image-gs.png"))
# clipping: filled symbols outside the plot region, then with xpd a line
# and text outside it
compare("xpd", function() {
	plot(1:10)
	points(c(0, 11, 5), c(5, 5, 12), pch = 16)
	par(xpd = T)
	points(0.5, 0.5, pch = 3)
	lines(c(-5, 15), c(3, 3))
	text(11, 11, "out")
})
# the filled symbol at x = 0, left of the plot region, is clipped away
ink("xpd.png", 12, 12, 22, 393) == 1
# the traditional plotting functions: titles, a displayed picture, a perspective plot
use.legacy.graphics(T)
compare("legacy", function() plot(1:10, main = "t", xlab = "x", ylab = "y"))
compare("legacypic", function() display(picture(plot(1:10, main = "p"))), function() plot(1:10, main = "p"))
compare("persp", function() persp(matrix(1:12, 3, 4)))
