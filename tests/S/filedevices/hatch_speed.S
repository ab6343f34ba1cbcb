# A self-crossing outline of 3 * 10^4 random points hatched (half a million
# segments) on pic and HP-GL files took three times as long as the same
# fill on the PDF device, which writes in large pieces: every polyline the
# software primitives drew was flushed to the file on its own, a system
# call for each segment.  The output is held in large pieces now: each fill
# takes well under twice the PDF device's time (the best of two runs of
# each).  The character printer, which writes a page at its end, is timed
# alike.
sh <- function(cmd) system(cmd, intern = T)
now <- function() as.numeric(sh("date +%s.%N"))
set.seed(1)
x <- runif(3e4)
y <- runif(3e4)
fill <- function(dev, file) {
	best <- Inf
	for(i in 1:2) {
		t0 <- now()
		if(dev == "pdf") pdf.graph(file)
		else if(dev == "pic") pic(file)
		else if(dev == "hpgl") hpgl(file = file)
		else printer(file = file)
		plot(0:1, 0:1, type = "n")
		polygon(x, y, density = 20)
		dev.off()
		best <- min(best, now() - t0)
		sh(paste("rm -f", file))
	}
	best
}
pdf <- fill("pdf", "s.pdf")
times <- c(pic = fill("pic", "s.pic"), hpgl = fill("hpgl", "s.hpgl"), printer = fill("printer", "s.prt"))
times < 2 * pdf
