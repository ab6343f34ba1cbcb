# A self-crossing outline of 2 * 10^4 random points hatched (a third of a
# million segments) on pic and HP-GL files took three times as long as the
# same fill on the PDF device, which writes in large pieces: every polyline
# the software primitives drew was flushed to the file on its own, a system
# call for each segment.  The output is held in large pieces now: each fill
# takes well under twice the PDF device's time (the best of five runs of
# each, the devices in turns).  The character printer, which writes a page
# at its end, is timed alike.
sh <- function(cmd) system(cmd, intern = T)
now <- function() as.numeric(sh("date +%s.%N"))
set.seed(1)
x <- runif(2e4)
y <- runif(2e4)
fill <- function(dev) {
	t0 <- now()
	if(dev == "pdf") pdf.graph("s.pdf")
	else if(dev == "pic") pic("s.pic")
	else if(dev == "hpgl") hpgl(file = "s.hpgl")
	else printer(file = "s.prt")
	plot(0:1, 0:1, type = "n")
	polygon(x, y, density = 20)
	dev.off()
	t <- now() - t0
	sh("rm -f s.pdf s.pic s.hpgl s.prt")
	t
}
best <- c(pdf = Inf, pic = Inf, hpgl = Inf, printer = Inf)
for(i in 1:5) for(d in names(best)) best[d] <- min(best[d], fill(d))
best[-1] < 2.2 * best[1]
