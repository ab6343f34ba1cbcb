# The PDF device: document layout, the three sinks, graphics state, text,
# symbols and images, read back by independent tools.
chk <- function(what, f, page = "") system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/check_pdf.py", sep = ""), what, f, page), intern = T)
qpdf <- function(f) system(paste("qpdf --check", f, "> /dev/null 2>&1; echo $?"), intern = T)
ops <- function(f, page = 1) chk("ops", f, page)
# one page, font 1 only, in a fresh engine: a polyline, a red polygon, marks,
# the text and an image
z <- pdf.graph("one.pdf")
z$pointsize
z$region
.Lines(c(0.1, 0.5, 0.9), c(0.1, 0.9, 0.3))
set.am(10, 2)
.Polygon(c(0.2, 0.4, 0.3), c(0.2, 0.2, 0.5))
set.am(10, 1)
.Marks(c(0.6, 0.7, 0.8), c(0.5, 0.5, 0.5), 79)
.Text(0.5, 0.7, "abc")
.Image(c(0.6, 0.7, 0.8, 0.9), c(0.1, 0.2, 0.3), c(1, 2, 3, 4, 5, 6), 1, 6, -1)
dev.off()
chk("structure", "one.pdf")
qpdf("one.pdf")
system("pdftotext one.pdf - | grep abc", intern = T)
system("pdfinfo one.pdf | grep 'Page size'", intern = T)
system("pdftoppm -r 20 -png one.pdf one > /dev/null 2>&1; echo $?; ls one-1.png", intern = T)
system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r20 -sOutputFile=one-gs.png one.pdf > /dev/null 2>&1; echo $?", intern = T)
# the image's samples, rows from the top: yellow magenta cyan, black red green
chk("image", "one.pdf")
# nothing drawn, and several pages, to each sink: a device closed with
# nothing drawn (or only a refused plot) leaves one blank page, since the
# readers refuse a document of no pages
readers <- function(f) system(paste("pdfinfo", f, "2>&1 | grep -E 'Pages|rror'; pdftoppm -r 10", f, "blank 2>&1; echo $?"), intern = T)
pdf.graph("zero.pdf")
dev.off()
chk("structure", "zero.pdf")
qpdf("zero.pdf")
readers("zero.pdf")
pdf.graph("refused.pdf")
plot(c(0, 1e39), c(1, 2))
dev.off()
qpdf("refused.pdf")
readers("refused.pdf")
many <- function() for(i in 1:3) { .Lines(c(0, 1), c(0, i / 3)); .Eject() }
pdf.graph("three.pdf")
many()
dev.off()
qpdf("three.pdf")
system("pdfinfo three.pdf | grep Pages", intern = T)
pdf.graph(command = "cat > piped.pdf")
many()
dev.off()
qpdf("piped.pdf")
pdf.graph(command = "cat > piped0.pdf")
dev.off()
qpdf("piped0.pdf")
readers("piped0.pdf")
pdf.graph(command = "cat > piped1.pdf")
.Lines(c(0, 1), c(0, 1))
dev.off()
qpdf("piped1.pdf")
pdf.graph(variable = "doc1")
.Lines(c(0, 1), c(0, 1))
dev.off()
cat(doc1, file = "var1.pdf")
qpdf("var1.pdf")
system("pdfinfo var1.pdf | grep Pages", intern = T)
pdf.graph(variable = "doc")
many()
dev.off()
length(doc)
substring(doc, 1, 8)
cat(doc, file = "var.pdf")
qpdf("var.pdf")
pdf.graph(variable = "doc0")
dev.off()
cat(doc0, file = "var0.pdf")
qpdf("var0.pdf")
# line width and type: 2.7 writes 2, lty 11 is lty 1; a second line in the
# same state writes no state; changing lwd alone writes only the width
pdf.graph("state.pdf")
set.am(9, 2.7)
set.am(8, 11)
.Lines(c(0, 1), c(0, 1))
.Lines(c(0, 1), c(1, 0))
set.am(9, 1)
.Lines(c(0, 1), c(0.5, 0.5))
set.am(8, 0)
set.am(79, -1)
.Text(0.5, 0.5, "a(b)\351")
dev.off()
o <- ops("state.pdf")
o[grep(" (w|d)$", o)]
o[grep(" l$", o) + 1]
o[grep("Tf$|Tj$", o)]
qpdf("state.pdf")
# transparency: colmode 1 with alpha 128
pdf.graph("alpha.pdf")
set.am(133, 1); set.am(134, 255); set.am(135, 0); set.am(136, 0); set.am(137, 128)
.Polygon(c(0, 1, 1), c(0, 0, 1))
set.am(137, 255)
.Polygon(c(0, 0, 1), c(0, 1, 1))
dev.off()
o <- ops("alpha.pdf")
o[grep("gs$|rg$", o)]
a <- system("grep -a -A3 '^/ALPHA[0-9]* <<' alpha.pdf", intern = T)
a
qpdf("alpha.pdf")
# a 502-point polyline: 501 line-tos, then S, a move-to at the last point, S
pdf.graph("long.pdf")
.Lines(seq(0, 1, length = 502), rep(0.5, 502))
dev.off()
o <- ops("long.pdf")
length(grep(" l$", o))
i <- max(grep(" l$", o))
o[i + 0:3]
qpdf("long.pdf")
# images that are not regular or not opaque become rectangles
pdf.graph("rect.pdf")
.Image(c(0, 1, 2, 4) / 4, c(0, 0.5, 1), rep(1, 6), 1, 1, -1)
.Image(c(0, 0.5, 1), c(0, 0.5, 1), c(1, 1, 1, 1), 1, 1, -1)
.Image(c(0, 0.5, 1), c(0, 0.5, 1), c(1, -1, 1, 1), 0, 2, -1)
.Image.rgba(c(0, 0.5, 1), c(0, 0.5, 1), c(1, 2, 1, 2), 1, 2, -1, c(255, 0), c(0, 0), c(0, 255), c(255, 254))
.Image.rgba(c(0, 0.5, 1), c(0, 0.5, 1), c(1, 2, 1, 2), 1, 2, -1, c(255, 0), c(0, 0), c(0, 255), c(255, 255))
dev.off()
o <- ops("rect.pdf")
o[grep("re f$", o)][-1]
length(grep("^BI$", o))
chk("image", "rect.pdf")
qpdf("rect.pdf")
# an interrupt blanks the whole paper
pdf.graph("int.pdf", paper = c(11, 8.5))
.Lines(c(0, 1), c(0, 1))
.Signalled()
dev.off()
o <- ops("int.pdf")
o[grep("^1 g", o):length(o)]
qpdf("int.pdf")
system("pdfinfo int.pdf | grep 'Page size'", intern = T)
# a command that reads nothing and ends while pages are being sent to it
# (the start of the file fits in the pipe; each page does not): one warning
# per page, no crash
pdf.graph(command = "sleep 1")
for(i in 1:2) { .Lines(seq(0, 1, length = 20000), runif(20000)); .Eject() }
dev.off()
# bad arguments: nothing is made
n <- dev.count()
pdf.graph("bad.pdf", pointsize = -1)
pdf.graph("bad.pdf", region = c(2, 2, 1, 3))
pdf.graph("bad.pdf", line.map = c(1, 9))
pdf.graph("bad.pdf", background = 0)
pdf.graph("/nonexistent/dir/x.pdf")
.C("S_pdf", "x", 3L, 0.0, 0.0, c(0., 0., 1., 1.), c(1., 1.), 0.0, 1L, 0L, 0.0, 0L, integer(0), 0L, integer(0), 0L, integer(0), 0L, integer(0), 0L, 1L)
dev.count() == n
system("test -e bad.pdf; echo $?", intern = T)
# the login name goes into the documents made safe: control characters left
# out of the PostScript comment, parentheses and backslashes escaped in PDF
cat("pdf.graph(\"who.pdf\")\ndev.off()\npostscript(\"who.ps\")\ndev.off()\n", file = "who.S")
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
system(paste("NAME=\"$(printf 'a(b)\\\\c\\001d')\"", vorel, "< who.S > /dev/null 2>&1"))
system("grep -a Producer who.pdf", intern = T)
system("grep -a Creator who.ps", intern = T)
qpdf("who.pdf")
