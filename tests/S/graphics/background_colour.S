# The background colour on the devices that draw by colour numbers alone
# (PostScript, pic, HP-GL, the printer): a white square (the background of
# the page, by name or as colour 0) drawn over a black one shows white, in
# the graphics library as in the traditional routines; a colour the device
# table lacks comes out as colour 1.  Read back by ghostscript.
py <- function(...) system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/colours.py", sep = ""), ...), intern = T)
squares <- function(inner)
{
	plot(c(0, 10), c(0, 10), type = "n", axes = F, xlab = "", ylab = "")
	polygon(c(1, 9, 9, 1), c(1, 1, 9, 9), col = 1)
	polygon(c(3, 7, 7, 3), c(3, 3, 7, 7), col = inner)
	u <- par("usr")
	p <- par("plt")
	# the page fraction of the centre (5, 5), on a letter page whose region
	# is the paper less a quarter inch at each edge
	fx <- p[1] + (p[2] - p[1]) * (5 - u[1])/(u[2] - u[1])
	fy <- p[3] + (p[4] - p[3]) * (5 - u[3])/(u[4] - u[3])
	paste((0.25 + 8 * fx)/8.5, (0.25 + 10.5 * fy)/11)
}
centre <- function(inner)
{
	postscript("b.ps")
	at <- squares(inner)
	dev.off()
	system("gs -q -dSAFER -dNOPAUSE -dBATCH -sPAPERSIZE=letter -sDEVICE=png16m -r40 -sOutputFile=b.png b.ps")
	py(paste("at b.png", at))
}
centre("white")
centre(0)
centre("#FFFFFF")
centre("orange")
use.legacy.graphics(T)
centre(0)
use.legacy.graphics(F)
