# Time-series axes on PostScript, in the traditional graphics routines and
# in the graphics library: month labels of times before 0 name the month
# their time falls in (the traditional routines read a month name from
# before their table); limits without a number or beyond an integer's range
# draw no ticks and the session goes on; ghostscript reads each file; a
# series whose times single precision cannot hold is refused.
sh <- function(cmd) system(cmd, intern = T)
gs <- function(f) sh(paste("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage", f, "2>&1; echo $?"))
nan <- function(f) sh(paste("grep -a -c -i -E '(^|[^a-z])-?nan([^a-z]|$)|9\\.22337e\\+18'", f, "; true"))
labels <- function(f) {
	t <- sh(paste("grep -a -o -E '\\((J|F|M|A|S|O|N|D|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\)'", f, "; true"))
	paste(substring(t, 2, nchar(t) - 1), collapse = " ")
}
# twelve months from March of the year -3
a <- 1:12
attr(a, "tsp") <- c(-3 + 2/12, -3 + 13/12, 12)
for (legacy in c(T, F)) {
	use.legacy.graphics(legacy)
	f <- if (legacy) "a.ps" else "b.ps"
	postscript(file = f)
	tsplot(a)
	par(xaxp = c(1, Inf, 5))
	axis(1)
	par(xaxp = c(-Inf, 3, 4))
	axis(1)
	par(xaxp = c(1, 2, 1e30))
	axis(1)
	dev.off()
	print(gs(f))
	print(nan(f))
	print(labels(f))
}
# a series whose times single precision cannot hold is refused (it was
# drawn on the limits the search for its range starts from)
postscript(file = "c.ps")
attr(a, "tsp") <- c(1e39, 1e39 + 11 * 1e30, 1e-30)
tsplot(a)
dev.off()
1 + 1
