# Contour plots: levels chosen from the data range, read back as the level
# labels of the PDF page (no axes, so the labels are the only text).
use.legacy.graphics(T)   # the traditional graphics routines, not the library
x <- 1:5
y <- 1:4
z <- matrix(0, 5, 4)
for(i in 1:5) for(j in 1:4) z[i, j] <- 0.13 + (0.74 * (i - 1 + 5 * (j - 1)))/19
range(z)
z2 <- 2 * (z - 0.13)/0.74 - 1
pdf.graph("c.pdf")
# step 0.2: levels 0.2, 0.4, 0.6, 0.8
contour(x, y, z, nint = 5, axes = F)
# step 0.5 from -1 to 1; the middle level is 0 exactly
contour(x, y, z2, nint = 4, axes = F)
contour(list(x = x, y = y, z = z), v = c(0.3, 0.5), axes = F)
contour(x, y, z, labex = 0, axes = F)
contour(1:20, 1:10, matrix(1:200, 10, 20))
contour(x, y, z, xlim = 1)
contour(x, y, z, ylim = 1)
contour(x, y)
# NA in x leaves it out of the plot's range
contour(c(NA, 2:5), y, z, axes = F)
round(query("usr")[1:2], 4)
contour(x, y, z, v = 0.5, add = T)
dev.off()
system("qpdf --check c.pdf > /dev/null 2>&1")
labels <- function(p) sort(as.numeric(system(paste("pdftotext -f", p, "-l", p, "c.pdf - | tr -s ' \\n' '\\n' | (grep '[0-9]' || true)", sep = " "), intern = T)))
labels(1)
labels(2)
labels(3)
length(labels(4))
system("pdftoppm -gray -r 20 c.pdf pg && test -s pg-1.pgm")
# nothing is drawn at a missing coordinate
length(system("qpdf --qdf --object-streams=disable c.pdf - | (grep -a -w nan || true)", intern = T))
