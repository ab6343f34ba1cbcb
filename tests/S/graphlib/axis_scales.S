# axis() with tick positions on a logarithmic or a normal-probability scale
# labels each tick with the position as given (1, 10, 100), not with the
# number on the transformed scale (0, 1, 2); labels = F still draws no
# labels.  The words on each page are read back by ghostscript, in reading
# order (top to bottom, then left to right), the plotting marks left out.
words <- function(file, page)
{
	w <- system(paste("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -dFirstPage=", page,
		" -dLastPage=", page, " -sOutputFile=- ", file, " | tr -d '\\r' | tr -s ' ' '\\n' | grep .", sep = ""), intern = T)
	cat(w[w != "O"], "\n")
}
for(f in c("a.ps", "a.pdf")) {
	if(f == "a.ps") postscript(file = f) else pdf.graph(f)
	plot(c(1, 10), c(1, 100), log = "y", axes = F)
	axis(2, at = c(1, 10, 100))
	axis(4, at = c(2, 20, 50))
	plot(c(1, 1000), c(0, 1), log = "x", axes = F)
	axis(1, at = c(1000, 1, 10))
	axis(3, at = c(1, 10, 100), labels = F)
	plot(c(0, 1), c(-3, 3), axes = F)
	axis(2, at = c(0.5, 0.975), distn = "normal")
	dev.off()
	for(p in 1:3) words(f, p)
}
# Logarithmic axes over more than single precision's range of ratios
# (1e-30 to 1e30, 1e-37 to 1e38) are drawn, their decade labels reaching the
# data; the widened limits once overflowed and the scaling never ended.
pdf.graph("wide.pdf")
plot(c(1e-30, 1e30), c(1, 2), log = "x")
axis(3)
plot(c(1e-37, 1e38), c(1e-37, 1e38), log = "xy")
dev.off()
for(p in 1:2) {
	w <- system(paste("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -dFirstPage=", p, " -dLastPage=", p,
		" -sOutputFile=- wide.pdf | tr -d '\\r' | tr -s ' ' '\\n' | grep '^10^'", sep = ""), intern = T)
	e <- as.numeric(substring(w, 4))
	print(c(min(e) <= if(p == 1) -30 else -37, max(e) >= if(p == 1) 30 else 35))
}
