# Colour numbers on every file device, in the graphics library and in the
# traditional routines: colour k is the k-th colour of the device's own
# table in both.  Each device draws a colour table of colours 1 to 8 (filled
# boxes, thick lines and text) and a page with a box plot, a legend and
# text; each file is opened in its reader and what it shows is read back.
# The tables of the PostScript, PDF and metafile devices give black, red,
# green, blue, yellow, magenta and cyan, and colour 8 is colour 1 again;
# the LaserJet's halftones are 16, 6, 11, 1, 10, 5, 14 and 8 sixteenths.
# A legend's box is filled with the background: inside it the reader shows
# white (or, on the pen devices, nothing but the line samples), and its
# text shows in black.
py <- function(...) system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/colours.py", sep = ""), ...), intern = T)
sh <- function(cmd) system(cmd, intern = T)
table.page <- function()
{
	plot(c(0, 8), c(0, 10), type = "n", axes = F, xlab = "", ylab = "")
	for(k in 1:8) {
		polygon(c(k - 1, k - 0.2, k - 0.2, k - 1), c(6.5, 6.5, 9.5, 9.5), col = k)
		lines(c(k - 0.6, k - 0.6), c(3.5, 5.5), col = k, lwd = 8)
		text(k - 0.6, 1.5, "M", col = k, cex = 3)
	}
}
# The page fractions (from the lower left) of user points, for a device
# whose region lies at `region` (inches) on a page of size `page`.
page.num <- function(x, y, region, page)
{
	u <- par("usr")
	p <- par("plt")
	f <- par("fig")
	fx <- f[1] + (f[2] - f[1]) * (p[1] + (p[2] - p[1]) * (x - u[1])/(u[2] - u[1]))
	fy <- f[3] + (f[4] - f[3]) * (p[3] + (p[4] - p[3]) * (y - u[3])/(u[4] - u[3]))
	c(rbind((region[1] + fx * (region[3] - region[1]))/page[1], (region[2] + fy * (region[4] - region[2]))/page[2]))
}
page.frac <- function(x, y, region, page) paste(page.num(x, y, region, page), collapse = " ")
# The box plot page: the medians (11 and 5.5) at the box centres, where
# the reader must show them, are returned, then places in the legend's box
# (top left at 60, 38).  With a line sample the texts start 8 character
# widths (cw) in, and the box ends 2 widths after the longest text, 21 in:
# beside the short first text, 16 widths in on its line, the box is empty
# and must show the background; the first text's first letters lie within
# 0.3 to 2.5 widths of the text start; the box's inside (its edges less a
# margin) holds only the three line samples.
box.page <- function(region, page)
{
	mid <- boxplot(c(1:20, 40), 1:10, names = c("a", "b"), main = "Boxes")
	legend(60, 38, legend = c("first", "second", "third entry"), col = c(2, 4, 3), lty = 1)
	text(75, 25, "Label", col = 2)
	cw <- par("cxy")[1]
	ch <- par("cxy")[2]
	list(medians = page.frac(mid, c(11, 5.5), region, page),
		inside = page.frac(60 + 16 * cw, 38 - ch, region, page),
		text = page.frac(60 + c(8.3, 10.5) * cw, 38 - ch + c(-0.25, 0.25) * ch, region, page),
		box = page.num(c(60 + 0.5 * cw, 60 + 20.5 * cw), c(38 - 0.3 * ch, 38 - 4.1 * ch), region, page))
}
letter <- c(0.25, 0.25, 8.25, 10.75)
run <- function()
{
	# files of an earlier run go, so that numbered names start again at 1
	sh("rm -f t*.pcl t*.wmf t*.emf t*.png t*.svg")
	pdf.graph("t.pdf")
	table.page()
	m <- box.page(letter, c(8.5, 11))
	dev.off()
	sh("pdftoppm -r 40 -aa no -aaVector no -png t.pdf tpdf")
	cat("pdf table:", py("bands tpdf-1.png"), sep = "\n  ")
	cat("pdf medians:", py(paste("at tpdf-2.png", m$medians)), "\n")
	cat("pdf legend:", py(paste("at tpdf-2.png", m$inside)), py(paste("darkest tpdf-2.png", m$text)), "\n")
	cat("pdf text:", sh("pdftotext t.pdf - | grep -E '^(Boxes|first|second|Label)$'"), "\n")
	postscript("t.ps")
	table.page()
	m <- box.page(letter, c(8.5, 11))
	dev.off()
	sh("gs -q -dSAFER -dNOPAUSE -dBATCH -sPAPERSIZE=letter -sDEVICE=png16m -r40 -sOutputFile=tps%d.png t.ps")
	cat("postscript table:", py("bands tps1.png"), sep = "\n  ")
	cat("postscript medians:", py(paste("at tps2.png", m$medians)), "\n")
	cat("postscript legend:", py(paste("at tps2.png", m$inside)), py(paste("darkest tps2.png", m$text)), "\n")
	cat("postscript text:", sh("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- t.ps | tr -s ' \\r' '\\n\\n' | grep -E '^(Boxes|first|second|Label)$'"), "\n")
	ps.file("tf.ps", horizontal = F, onefile = T)
	table.page()
	m <- box.page(letter, c(8.5, 11))
	dev.off()
	sh("gs -q -dSAFER -dNOPAUSE -dBATCH -sPAPERSIZE=letter -sDEVICE=png16m -r40 -sOutputFile=tfps%d.png tf.ps")
	cat("ps.file table:", py("bands tfps1.png"), sep = "\n  ")
	cat("ps.file medians:", py(paste("at tfps2.png", m$medians)), "\n")
	cat("ps.file legend:", py(paste("at tfps2.png", m$inside)), py(paste("darkest tfps2.png", m$text)), "\n")
	# the page's background drawn, so the reader shows the whole page
	wmf.graph("t#.wmf", fill.background = T)
	table.page()
	m <- box.page(c(0, 0, 8, 6), c(8, 6))
	dev.off()
	sh("wmf2gd -o tw1.png t1.wmf 2> /dev/null; wmf2gd -o tw2.png t2.wmf 2> /dev/null")
	cat("wmf table:", py("bands tw1.png"), sep = "\n  ")
	cat("wmf medians:", py(paste("at tw2.png", m$medians)), "\n")
	cat("wmf legend:", py(paste("at tw2.png", m$inside)), py(paste("darkest tw2.png", m$text)), "\n")
	sh("wmf2svg -o tw2.svg t2.wmf")
	cat("wmf text:", sh("grep -o '>[A-Za-z]*</text>' tw2.svg | tr -d '<>/' | sed 's/text$//'"), "\n")
	emf.graph("t#.emf")
	table.page()
	m <- box.page(c(0, 0, 8, 6), c(8, 6))
	dev.off()
	sh("emf2svg-conv -i t1.emf -o te1.svg; emf2svg-conv -i t2.emf -o te2.svg; convert +antialias te1.svg te1.png; convert +antialias te2.svg te2.png")
	cat("emf table:", py("bands te1.png"), sep = "\n  ")
	cat("emf table texts:", sub("^text ", "", grep("^text", py("svg te1.svg"), value = T)), "\n")
	cat("emf medians:", py(paste("at te2.png", m$medians)), "\n")
	cat("emf legend:", py(paste("at te2.png", m$inside)), "\n")
	cat("emf text:", sh("grep -o 'CDATA\\[[A-Za-z]*\\]' te2.svg | sed 's/CDATA.//; s/.$//'"), "\n")
	laserjet.file(horizontal = F, resolution = 75, template = "t#.pcl")
	table.page()
	m <- box.page(c(0, 0, 1, 1), c(1, 1))
	dev.off()
	cat("laserjet table:", py("lj t1.pcl"), sep = "\n  ")
	cat("laserjet legend:", py(paste("ljat t2.pcl", m$inside)), "\n")
	# the HP-GL plotter draws colour k with pen k (pen 0 puts the pen away)
	hpgl("t.hpgl", ask = F)
	table.page()
	dev.off()
	cat("hpgl pens:", unique(sh("grep -o 'SP[0-9]*' t.hpgl")), "\n")
	# the box page alone in its file; plotter units: 250 to 10250 across,
	# 250 to 7750 up (10 by 7.5 inches)
	hpgl("tb.hpgl", ask = F)
	m <- box.page(c(0, 0, 1, 1), c(1, 1))
	dev.off()
	cat("hpgl legend strokes:", py(paste("strokes hpgl tb.hpgl", paste(250 + c(10000, 7500) * m$box, collapse = " "))), "\n")
	pic("t.pic")
	table.page()
	box.page(letter, c(8.5, 11))
	dev.off()
	cat("pic:", sh("groff -p -z -ww t.pic 2>&1; grep -c '\"M\"' t.pic"), "\n")
	# the box page alone in its file; inches: the picture is 6 by 6
	pic("tb.pic")
	m <- box.page(c(0, 0, 1, 1), c(1, 1))
	dev.off()
	cat("pic legend strokes:", sh("groff -p -z -ww tb.pic 2>&1"), py(paste("strokes pic tb.pic", paste(6 * m$box, collapse = " "))), "\n")
	printer(file = "t.txt")
	table.page()
	box.page(letter, c(8.5, 11))
	dev.off()
	cat("printer:", sh("grep -c M t.txt; grep -c Boxes t.txt"), "\n")
	# the legend's first line: blanks between its text and the box's right side
	cat("printer legend:", sh("grep -c 'first  *[.]' t.txt"), "\n")
	invisible()
}
run()
use.legacy.graphics(T)
run()
use.legacy.graphics(F)
