# Values at the edges of what the graphics library draws.
bbox <- function(f) system(paste("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox", f, "2>&1 | grep '^%%BoundingBox'"), intern = T)
use.legacy.graphics(F)
# an infinite value of a box plot stays an outlier of its statistics, but
# the axis covers the finite values only (1 to 5, widened by 4%)
b <- boxplot(c(1, 2, Inf, 4, 5), plot = F)
b$out
postscript("b.ps")
boxplot(c(1, 2, Inf, 4, 5))
round(par("usr")[3:4], 4)
boxplot(c(1, -Inf, 2, 3, 4, 5))
round(par("usr")[3:4], 4)
dev.off()
length(bbox("b.ps"))
# tick positions all beyond the plot's range draw no stub of axis line
# outside it: the page has the bounding box of the plot alone
for(legacy in c(F, T)) {
	use.legacy.graphics(legacy)
	postscript("a1.ps")
	plot(1:10)
	dev.off()
	postscript("a2.ps")
	plot(1:10)
	axis(3, at = 1e30)
	axis(1, at = -1e30)
	dev.off()
	print(identical(bbox("a1.ps"), bbox("a2.ps")))
}
use.legacy.graphics(F)
# a colour number too large for any palette is named as given
postscript("c.ps")
plot(1:3, col = 1e39)
points(2, 2, col = c(2, -1e20))
dev.off()
# a plotting character is a character, not a byte: UTF-8 é and ü are drawn
# as themselves, and only a string of several characters is warned about
pdf.graph("p.pdf")
plot(1:3, 1:3, pch = "é", axes = F)
points(1:2, 2:3, pch = c("ü", "x"))
points(3, 1, pch = "ab")
dev.off()
system("pdftotext p.pdf - | grep -o -e a -e b -e é -e ü -e x | sort | uniq -c | tr -s ' '", intern = T)
