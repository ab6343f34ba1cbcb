# Faces and the map of the states on the PDF device.
use.legacy.graphics(T)   # the traditional graphics routines, not the library
pdf.graph("f.pdf")
faces(matrix(c(1, 2, 3, 5, 1, 4), 3))
faces(matrix(1:16, 1))
faces(matrix(1:6, 3), labels = "a")
faces(matrix(1:9, 3), which = c(3, 0, 1), fill = F)
faces(matrix(1:6, 3), which = c(4, 0, 1))
# 20 faces at 3 x 3 a page: three pages with numbered running heads;
# 4 faces at 2 x 2 fill one page whose head has no number
faces(matrix((1:100) %% 7, 20, 5), nrow = 3, ncol = 3, head = "F")
faces(matrix((1:20) %% 3, 4, 5), nrow = 2, ncol = 2, head = "G")
# the whole map: longitudes 130 to 65 west across the plot, the latitudes
# widened around 24 .. 50 to keep a degree of longitude 0.8 of one of latitude
usa()
u <- query("usr")
u[1:2]
pin <- query("pin")
abs((u[4] - u[3])/pin[2]/0.8 - (u[2] - u[1])/pin[1]) < 1e-3
abs((u[3] + u[4])/2 - 37) < 1e-3
usa(xlim = c(100, 80))
u1 <- query("usr")
usa(xlim = c(-80, -100))
all(query("usr") == u1)
(u1[1] + u1[2])/2
usa(xlim = 1:3)
usa(ylim = 1)
usa(coast = F, states = F)
dev.off()
system("qpdf --check f.pdf > /dev/null 2>&1")
system("pdfinfo f.pdf | grep Pages", intern = T)
system("pdftotext f.pdf - | grep -a -o 'F - Page[0-9]*'", intern = T)
system("pdftotext -f 6 -l 6 f.pdf - | grep -a -c 'G'", intern = T)
system("pdftoppm -gray -r 20 f.pdf pg && test -s pg-1.pgm")
