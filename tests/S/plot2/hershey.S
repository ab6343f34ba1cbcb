# The stroke fonts the library ships, converted from Debian's Hershey data:
# the glyphs of "A", blank and "0" of the simplex roman as worked out by hand
# from their lines in rowmans.jhf ("I[RFJ[ RRFZ[ RMTWT", "JZ",
# "H\QFNG..."): x and the extents less 82 plus 77, y as 9 less (code - 82)
# plus 77, pen-ups as tabs.
length(font.roman$Data)
c(nchar(font.roman$left), nchar(font.roman$right))
substring(font.roman$left, c(1, 17, 34), c(1, 17, 34))
substring(font.roman$right, c(1, 17, 34), c(1, 17, 34))
font.roman$Data[34] == "MbEM\tMbUM\tHTRT"
font.roman$Data[1]
substring(font.roman$Data[17], 1, 4)
length(font.roman$notice)
c(length(font.romand$Data), length(font.romant$Data), length(font.script$Data), length(font.greek$Data),
	length(font.italic$Data))
# A slide in each shipped font, drawn to PDF and read back by its readers.
pdf.graph("h.pdf")
for(f in c("roman", "romand", "romant", "script", "greek", "italic"))
	vu(c("Stroke fonts", ".L", "AaBb 0123"), font = f)
dev.off()
system("qpdf --check h.pdf > /dev/null 2>&1")
system("pdftoppm -gray -r 20 h.pdf hg && test -s hg-1.pgm && test -s hg-6.pgm")
