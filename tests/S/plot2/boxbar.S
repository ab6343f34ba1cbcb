# Box plots and bar charts: statistics, centres, checks of what bxp is
# given, and the drawings on the PDF device.
use.legacy.graphics(T)   # the traditional graphics routines, not the library
b <- boxplot(c(1, 2, 3, 4, 5, 100), plot = F)
b$stats[, 1]
# notch: median -/+ 1.7 * 1.25 * 3 / (1.35 * sqrt(6))
round(b$conf[, 1] - 3.5, 5)
b$out
b$group
b0 <- boxplot(c(1, 2, 3, 4, 5, 100), range = 0, plot = F)
b0$stats[, 1]
names(b0)
boxplot(7, plot = F)$stats[, 1]
boxplot(list(a = 1:5, b = c(2, NA, 8)), plot = F)$n
boxplot(list(a = 1:5, b = c(2, NA, 8)), plot = F)$names
boxplot(1:3, 4:6, names = "a", plot = F)
pdf.graph("b.pdf")
m <- boxplot(1:10, c(2, 5, 9, 30))
round(m * 9, 3)
z <- boxplot(1:10, c(2, 5, 9, 30), plot = F)
bxp(z, width = 1)
zz <- z
zz$n <- 1
bxp(zz)
zz <- z
zz$conf <- 1:3
bxp(zz)
zz <- z
zz$out <- c(40, 50)
zz$group <- c(1, 3)
bxp(zz)
# three bars of heights 1, 3, 2 standing on 0
barplot(c(1, 3, 2))
barplot(c(1, 3, 2), names = c("a", "b"))
barplot(c(1, 3), col = c(1, 2), legend = c("x", "y", "z"))
barplot(matrix(c(1, 2), 2), col = c(1, 2), legend = c("x", "y", "z"))
barplot(matrix(1:6, 2), col = c(1, 2), legend = c("a", "b"), names = c("x", "y", "z"))
barplot(matrix(1:6, 2), beside = T, space = c(0, 1))
barplot(c(1, 3, 2), xlim = 1)
barplot(c(1, 3, 2), ylim = 1)
dev.off()
system("qpdf --check b.pdf > /dev/null 2>&1")
system("pdfinfo b.pdf | grep Pages", intern = T)
system("pdftoppm -gray -r 20 b.pdf pg && test -s pg-1.pgm")
