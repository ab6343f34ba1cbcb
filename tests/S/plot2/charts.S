# Pie charts, tables of bars and star plots on the PDF device.
use.legacy.graphics(T)   # the traditional graphics routines, not the library
pdf.graph("q.pdf")
pie(c(1, 2, 3), style = list(size = 0.5, col = 2:4), main = "T")
pie(c(1, -2, 3), explode = 2, names = c("a", "b", "c"), style = list(col = 2, density = c(0, 5)))
pie(c(1, 2, 3), explode = 4)
pie(c(1, 2, 3), explode = 0)
pie(c(1, 2, 3), names = c("a", "b"))
# a 1 by 1 table of width 2 and height 3: user range 0 .. 2.4 by 0 .. 3.6,
# the rectangle 0.2 .. 2.2 by 0.3 .. 3.3 on the dashed baseline 0.3 (which
# spans the whole width)
mulbar(matrix(2, 1, 1), matrix(3, 1, 1))
query("usr")
pin <- query("pin")
# three row labels for two rows: the first two are written
mulbar(matrix(1, 2, 1), matrix(1:2, 2, 1), rowlab = c("r", "s", "t"), collab = "u")
mulbar(matrix(2, 1, 1), matrix(3, 1, 2))
mulbar(matrix(-2, 1, 1), matrix(3, 1, 1))
stars(matrix(1:40, 10, 4))
stars(matrix(1:40, 10, 4), nosuch = 1)
xstars(matrix(1:40, 10, 4), collab = c("a", "b", "c", "d"))
xstars(matrix(1:40, 10, 4), collab = c("a", "b", "c"))
xstars(matrix(1:40, 10, 4), sample = 11)
xstars(matrix(1:40, 10, 4), sample = 0)
dev.off()
system("qpdf --check q.pdf > /dev/null 2>&1")
system("pdfinfo q.pdf | grep Pages", intern = T)
# page 3: width and height of what is drawn in the proportion 2.4 : 3
bb <- system("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=bbox -dFirstPage=3 -dLastPage=3 q.pdf 2>&1 | grep HiRes", intern = T)
bb <- as.numeric(unlist(strsplit(bb, " "))[2:5])
abs((bb[4] - bb[2])/(bb[3] - bb[1]) - (3/3.6 * pin[2])/pin[1]) < 0.01
system("pdftotext -f 4 -l 4 q.pdf - | tr -s ' \\n' '\\n' | grep '[a-z]'", intern = T)
# the star labels of page 5
sort(as.numeric(system("pdftotext -f 5 -l 5 q.pdf - | tr -s ' \\n' '\\n' | grep '^[0-9]'", intern = T)))
system("pdftoppm -gray -r 20 q.pdf pg && test -s pg-1.pgm")
