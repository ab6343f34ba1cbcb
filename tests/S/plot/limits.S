# Limits and data the single-precision plotting layer cannot take, and
# character sizes that are not finite and positive, are refused with a
# message that says so; the device's parameters are left as they were.
use.legacy.graphics(T)   # the traditional graphics routines, not the library
pdf.graph("l.pdf")
plot(1:10, xlim = c(Inf, 5))
plot(1:10, ylim = c(1e300, -1e300))
plot(rep(1e308, 3), 1:3)
plot(c(1e-300, 2e-300, 3e-300), 1:3)
plot(1:10, ylim = c(-3e38, 3e38))
# infinite data are left out as missing ones are
plot(c(1, Inf, 3), c(1, 2, 3))
query("usr")
lines(c(1, 2), c(1e39, 2))
matplot(cbind(1:3, 1:3), cbind(c(1, 2, 3), c(1, 2, 1e-300)), xlim = c(1, -Inf))
query("cex", "mex", "csi")
plot(1:10, cex = Inf)
par(cex = 0)
par(cex = NA)
par(mex = -1)
par(csi = Inf)
plot(1:10, cex = NA)
query("cex", "mex", "csi")
plot(1:10, main = "after")
# pie values and bar heights beyond single precision are named as such, not
# as missing values
pie(c(1e39, 1))
pie(x = c(1, -1e39))
pie(c(1e-46, 1e-46))
barplot(c(1e39, 1))
barplot(matrix(c(1, 2, 3, 4e39), 2))
dev.off()
# every page finite, with its axes and titles
system("grep -a -c -w -E 'nan|inf' l.pdf; qpdf --check l.pdf > /dev/null; echo $?", intern = T)
system("pdftotext l.pdf - | grep -c after", intern = T)
