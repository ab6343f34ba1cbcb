# A replay leaves the parameters as they were before it (in-line values of
# the last primitive replayed do not stay); device numbers that are no
# numbers of the table are refused or lead to the next device at once.
use.legacy.graphics(T)   # the traditional graphics routines, not the library
pdf.graph("r.pdf")
plot(1:10)
polygon(c(2, 4, 3), c(7, 7, 9), col = 3, cex = 2)
query("cex", "col")
dev.redraw()
query("cex", "col")
pdf.graph("s.pdf")
dev.copy(2)
dev.redraw()
query("cex", "col")
dev.off()
dev.set(-Inf)
dev.set(NA)
dev.set(c(1, 2))
dev.set(-1e10)
dev.set(1e10)
dev.off()
system("qpdf --check r.pdf > /dev/null; echo $?", intern = T)
