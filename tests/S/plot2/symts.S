# Symbol plots and time-series plots on the PDF device.
use.legacy.graphics(T)   # the traditional graphics routines, not the library
a <- 1:10
attr(a, "tsp") <- c(1, 10, 1)
b <- c(3, 1, 4, 1, 5, 9, 2, 6, 5)
attr(b, "tsp") <- c(2, 4, 4)
pdf.graph("s.pdf")
# one circle of radius 1/2 inch with no axes: ghostscript's bounding box is
# 72 points wide and high (plus the line width)
symbols(0, 0, circles = 1, inches = 0.5, axes = F)
# very unequal user scales: the largest circle is still 1/2 inch round
symbols(0.5, 500, circles = 2, inches = 0.5, xlim = c(0, 1), ylim = c(0, 1000), axes = F)
symbols(1:3, 1:3, s = 1:3)
symbols(1:3, 1:3, st = matrix(c(1.5, 0.5, 0.2, 0.3, 0.4, 0.5), 3))
symbols(1:3, 1:3, circ = c(1, -2, 3))
symbols(1:3, 1:3, th = 1:3)
symbols(1:3, 1:3, squares = 1:3, xlim = 1)
symbols(1:3, 1:3, squares = 1:3, ylim = 1)
symbols(1:3, 1:3, squares = 1:2)
symbols(1:3, 1:3, st = matrix(c(1, 0.5, 0.2, 0.3, 0.4, 0.5, 1, 1, 1), 3))
symbols(1:3, 1:3, th = matrix(c(1, 1, 1, 2, 2, 2, 0.2, 0.5, 0.8), 3))
symbols(1:3, 1:3, box = matrix(c(1, 1, 1, 2, 2, 2, 1, 1, 1, 0.5, 0.5, 0.5, 0.2, 0.5, 0.8), 3))
# coordinates without a finite value: the range routine's error, nothing drawn
symbols(c(NA, NA), c(NA, NA), circles = 1:2)
symbols(c(NA, NA), 1:2, circles = 1:2, inches = 0)
# two series of frequencies 1 and 4 on one axis from 1 to 10 of frequency 4
pch <- query("pch")
tsplot(a, b)
query("tsp")
query("pch") == pch
tsplot(a, type = "")
tsplot(a, ylim = 3)
tsplot(a, xlim = 3)
tsplot()
dev.off()
system("qpdf --check s.pdf > /dev/null 2>&1")
bb <- system("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=bbox -dFirstPage=1 -dLastPage=2 s.pdf 2>&1 | grep HiRes", intern = T)
bb <- matrix(as.numeric(unlist(strsplit(bb, " "))[-seq(1, 10, by = 5)]), 4)
# width and height of each page's drawing, less 72 points: within the line width
round(abs(bb[3, ] - bb[1, ] - 72)) <= 1
round(abs(bb[4, ] - bb[2, ] - 72)) <= 1
system("pdftoppm -gray -r 20 s.pdf pg && test -s pg-1.pgm")
# plotting characters taken in rotation are characters, not bytes: the
# first series is drawn with é, the second with a
pdf.graph("p.pdf")
tsplot(1:3, 2:4, type = "p", pch = "éa")
dev.off()
system("pdftotext p.pdf - | grep -o -e a -e é | sort | uniq -c | tr -s ' '", intern = T)
