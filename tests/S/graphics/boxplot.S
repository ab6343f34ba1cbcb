# Box plots in the graphics library: the statistics are computed in S, the
# boxes drawn through bxp; plot = F returns the statistics and needs no
# device.  Statistics run from the bottom: lower whisker, lower hinge,
# median, upper hinge, upper whisker; the notch from its lower end.
dev.cur()
z <- boxplot(c(1:5, 100), plot = F)
# hinges 2 and 5, median 3.5, whiskers at 1 and 5 (1.5 IQR = 4.5), 100 outlying
z$stats[, 1]
z[c("n", "out", "group", "names")]
# the notch: median -+ 1.7 * 1.25 * IQR / (1.35 * sqrt(n))
d <- 1.7 * 1.25 * 3/(1.35 * sqrt(6))
round(z$conf[, 1] - c(3.5 - d, 3.5 + d), 5)
dev.cur()
# range 0: whiskers to the extremes, nothing outlying
z <- boxplot(c(1:5, 100), range = 0, plot = F)
z$stats[, 1]
names(z)
# one value; a group of missing values only; groups from a list, named
z <- boxplot(7, c(NA, NA), list(a = 1:4, b = c(2, 4, NA, 8)), plot = F)
z$stats
z$n
z$conf[, 1]
z$names
boxplot(1:4, 11:20, names = c("x", "y"), plot = F)$names
boxplot(1:4, 11:20, names = "x", plot = F)
boxplot(plot = F)
boxplot(list(), plot = F)
dev.cur()
# drawn: two boxes of equal widths stand at 250/9 and 650/9
pdf.graph("box.pdf")
round(boxplot(c(1:20, 40), 1:10), 4)
# the medians show in the outline's colour; a little above them the
# boxes are empty.  The same through bxp alone.
at <- function(x, y) {
	u <- par("usr"); p <- par("plt"); f <- par("fig")
	paste((0.25 + 8 * (f[1] + (f[2] - f[1]) * (p[1] + (p[2] - p[1]) * (x - u[1])/(u[2] - u[1]))))/8.5,
		(0.25 + 10.5 * (f[3] + (f[4] - f[3]) * (p[3] + (p[4] - p[3]) * (y - u[3])/(u[4] - u[3]))))/11, collapse = " ")
}
m1 <- at(c(250/9, 650/9, 250/9, 650/9), c(11, 5.5, 13, 7))
round(bxp(list(stats = matrix(c(1, 6, 11, 16, 20, 1, 3, 5.5, 8, 10), 5))), 4)
m2 <- at(c(250/9, 650/9, 250/9, 650/9), c(11, 5.5, 13, 7))
dev.off()
system("pdftoppm -r 40 -aa no -aaVector no -png box.pdf box", intern = T)
py <- function(...) system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/colours.py", sep = ""), ...), intern = T)
py("at box-1.png", m1)
py("at box-2.png", m2)
