# plot(1:10, main = "T") on the PostScript device, read back by ghostscript:
# one page; ten "O" marks on a straight line rising from lower left to upper
# right; numeric labels on both axes; the title "T" centred above them; and
# the in-line colour is put back afterwards.
use.legacy.graphics(T)   # the traditional graphics routines, not the library
postscript("p.ps")
col <- query("col")
plot(1:10, main = "T", col = 2)
query("col") == col
dev.off()
l <- scan("p.ps", what = "", sep = "\n")
l[grep("^%%Pages", l)]
length(grep("^%%Page:", l))
# every character drawn, with its place on the page (ghostscript measures y
# downwards from the top)
invisible(system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -dTextFormat=0 -sOutputFile=- p.ps | sed -n 's/.*<char bbox=\"\\([0-9]*\\) \\([0-9]*\\) [0-9]* [0-9]*\" c=\"\\(.\\)\".*/\\3 \\1 \\2/p' > chars.txt"))
ch <- scan("chars.txt", what = list("", 0, 0))
o <- ch[[1]] == "O"
sum(o)
x <- ch[[2]][o]
y <- -ch[[3]][o]
# rising, evenly spaced: a straight line
dx <- x[-1] - x[-10]
dy <- y[-1] - y[-10]
all(dx > 0) && all(dy > 0)
max(abs(dx - dx[1])) <= 1 && max(abs(dy - dy[1])) <= 1
# the title: above the highest mark, centred between the first and the last
t <- ch[[1]] == "T"
sum(t)
-ch[[3]][t] > max(y)
abs(ch[[2]][t] - (x[1] + x[10]) / 2) <= 3
# tick labels 1 to 10 below the marks, and 2, 4, ... 10 left of them
digits <- ch[[1]][!o & !t]
sort(unique(digits))
# the same on the PDF device: qpdf finds the file sound, poppler one page
# with the same layout of the words
pdf.graph("p.pdf")
plot(1:10, main = "T", col = 2)
query("col") == col
dev.off()
system("qpdf --check p.pdf > /dev/null 2>&1")
system("pdfinfo p.pdf | grep Pages", intern = T)
invisible(system("pdftotext -bbox p.pdf - | sed -n 's/.*<word xMin=\"\\([0-9.]*\\)\" yMin=\"\\([0-9.]*\\)\" xMax=\"\\([0-9.]*\\)\".*>\\(.*\\)<\\/word>/\\4 \\1 \\2 \\3/p' > words.txt"))
wd <- scan("words.txt", what = list("", 0, 0, 0))
# x of each word: the middle of its box
wd[[2]] <- (wd[[2]] + wd[[4]]) / 2
o <- wd[[1]] == "O"
sum(o)
x <- wd[[2]][o]
y <- -wd[[3]][o]
ord <- order(x)
x <- x[ord]
y <- y[ord]
dx <- x[-1] - x[-10]
dy <- y[-1] - y[-10]
all(dx > 0) && all(dy > 0)
max(abs(dx - dx[1])) <= 1 && max(abs(dy - dy[1])) <= 1
t <- wd[[1]] == "T"
sum(t)
-wd[[3]][t] > max(y)
abs(wd[[2]][t] - (x[1] + x[10]) / 2) <= 3
sort(wd[[1]][!o & !t])
# pdftoppm renders the page: it is not blank
system("pdftoppm -gray -r 20 p.pdf pg && test -s pg-1.pgm")
# the character printer's text page: the title line, ten marks on ten lines
printer(file = "p.txt")
plot(1:10, main = "T")
dev.off()
pg <- scan("p.txt", what = "", sep = "\n")
length(grep("O", pg))
length(grep("^ *T *$", pg))
# troff pic through groff and ghostscript: ten marks and the title
pic("p.pic")
plot(1:10, main = "T")
dev.off()
w <- system("groff -p p.pic | gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- - | tr -cd O | wc -c", intern = T)
as.numeric(w)
# HP-GL read by hp2xx
hpgl("p.hpgl", ask = F)
plot(1:10, main = "T")
dev.off()
system("hp2xx -q -m png -f hp.png p.hpgl > /dev/null 2>&1 && test -s hp.png")
