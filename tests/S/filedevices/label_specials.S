# Labels that hold the file formats' own syntax (PostScript string and
# comment syntax, PDF keywords, HP-GL's end-of-label byte, pic's quote,
# troff's backslash, control bytes, Latin-1, an empty string) come out as
# text on every file device: the file opens cleanly in its own reader, the
# reader gives the label back, and no label adds or removes a page or a
# text operator.  Each label is drawn on a page of its own, the same calls
# as for the plain label "x".
labs <- c("x", "a(b", "a)b", "back\\slash", "((( open", "%%EOF", "%!PS-Adobe-2.0", "showpage",
	"endstream", "endobj >> <<", "q\"uote", "tab\there", "cr\rlf\nend", "LB\003 SP0;",
	"\033E\033%-12345X", "caf\351", "")
draw <- function(lab) {
	plot(1:3, main = lab, xlab = lab, ylab = lab, sub = lab)
	title(main = lab)
	text(2, 2, lab)
	mtext(lab, side = 3)
	axis(1, at = 2, labels = lab)
	legend(1, 3, legend = lab, lty = 1)
	invisible()
}
sh <- function(cmd) system(cmd, intern = T)
# The printable labels the reader must give back, page by page.
shown <- function(pages) {
	ok <- logical(0)
	for(i in 2:11) ok[i - 1] <- length(grep(labs[i], pages[[i]], fixed = T)) > 0
	ok
}
each <- function(f) {
	pages <- list()
	for(i in seq(along = labs)) pages[[i]] <- f(i)
	pages
}
one <- function(dev, file, ...) {
	dev(file = file, ...)
	for(l in labs) draw(l)
	dev.off()
	invisible()
}
# PostScript, straight and through the file-device program (which writes
# page i to "a.ps", "2a.ps", "3a.ps", ...)
gs <- "gs -q -dNOPAUSE -dBATCH -dSAFER"
one(postscript, "a.ps")
sh(paste(gs, "-sDEVICE=nullpage a.ps 2>&1; echo $?"))
length(sh(paste(gs, "-sDEVICE=bbox a.ps 2>&1 | grep '^%%BoundingBox'")))
shown(each(function(i) sh(paste(gs, " -sDEVICE=txtwrite -dFirstPage=", i, " -dLastPage=", i,
	" -sOutputFile=- a.ps 2>&1", sep = ""))))
# the text operators of a page as many as for "x", but for the label of two
# lines (one more of each) and the empty label (none)
t <- sh("awk '/^%%Page:/ { p++ } / T$/ { n[p]++ } END { for(i = 1; i <= p; i++) print n[i] + 0 }' a.ps")
t == t[1]
one(ps.file, "a.ps")
files <- c("a.ps", paste(2:length(labs), "a.ps", sep = ""))
sh(paste(gs, "-sDEVICE=nullpage", paste(files, collapse = " "), "2>&1; echo $?"))
length(sh(paste(gs, "-sDEVICE=bbox", paste(files, collapse = " "), "2>&1 | grep '^%%BoundingBox'")))
shown(each(function(i) sh(paste(gs, "-sDEVICE=txtwrite -sOutputFile=-", files[i], "2>&1"))))
# PDF
one(pdf.graph, "a.pdf")
sh("qpdf --check a.pdf > /dev/null 2>&1; echo $?; qpdf --show-npages a.pdf")
pages <- each(function(i) sh(paste("pdftotext -f", i, "-l", i, "a.pdf -")))
shown(pages)
sh(paste(gs, "-sDEVICE=nullpage a.pdf 2>&1; echo $?"))
t <- sh(paste("qpdf --qdf --object-streams=disable a.pdf - |",
	"awk '/^%% Contents for page/ { p++ } / Tj$/ { n[p]++ } END { for(i = 1; i <= p; i++) print n[i] + 0 }'"))
t == t[1]
# HP-GL: every label is one byte and the end-of-label byte, no other control
# byte reaches the plotter (one would end the label early or move the pen)
one(hpgl, "a.hpgl", ask = F)
sh("grep -o -a 'LB' a.hpgl | wc -l; tr -d -c '\\003' < a.hpgl | wc -c")
sh("tr -d '\\003\\200-\\377' < a.hpgl | LC_ALL=C tr -d '[:print:]' | wc -c")
sh("hp2xx -q -m png -f a.png a.hpgl > /dev/null 2>&1; echo $?")
# pic, read by pic itself
one(pic, "a.pic")
sh("pic a.pic > /dev/null 2>&1; echo $?")
# Text beyond ASCII shows as the characters written, in Latin-1 bytes or in
# UTF-8 (the fonts' PostScript encoding once showed a Latin-1 e-acute as a
# slashed O, and UTF-8 came out as two Latin-1 characters each); a
# character that Latin-1 lacks is "?", with one warning a device.  The
# PostScript pages re-encode their text fonts only where such text is, and
# the Symbol font keeps its letters.
accents <- function(dev, file, ...) {
	dev(file = file, ...)
	plot(1:3, main = "plain")
	plot(1:3, main = "caf\351 na\357ve")
	text(2, 2.5, "\303\251t\303\251 \302\253\303\237\302\273")
	text(2, 1.5, "\342\202\254 \303\251t\303\251")
	text(2, 2, "abg", font = 13)
	dev.off()
	invisible()
}
want <- c("café naïve", "été «ß»", "? été", "αβγ")
found <- function(text) {
	ok <- logical(0)
	for(i in seq(along = want)) ok[i] <- length(grep(want[i], text, fixed = T)) > 0
	ok
}
accents(postscript, "l.ps")
sh(paste(gs, "-sDEVICE=nullpage l.ps 2>&1; echo $?"))
found(sh(paste(gs, "-sDEVICE=txtwrite -sOutputFile=- l.ps 2>&1")))
sh("awk '/^%%Page:/ { p++ } /Latin1-/ { n[p]++ } END { print n[1] + 0, n[2] + 0 }' l.ps")
accents(ps.file, "l.ps")
found(sh(paste(gs, "-sDEVICE=txtwrite -sOutputFile=- 2l.ps 2>&1")))
sh("grep -c Latin1- l.ps 2l.ps")
accents(pdf.graph, "l.pdf")
sh("qpdf --check l.pdf > /dev/null 2>&1; echo $?")
found(sh("pdftotext -f 2 -l 2 l.pdf -"))[1:3]
accents(pic, "l.pic")
found(sh("groff -p -Tutf8 l.pic 2> /dev/null"))[1:3]
# Windows metafiles, one file a page: every file walks cleanly, one file a
# label, and the enhanced metafile's text as emf2svg-conv reads it gives the
# printable labels back
walk <- function(...) system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"),
	"/../metafiles/check_metafile.py", sep = ""), ...), intern = T)
one(wmf.graph, "w##.wmf")
one(emf.graph, "e##.emf")
w <- sh("ls w*.wmf")
e <- sh("ls e*.emf")
c(length(w), length(e))
unique(substring(walk("check", paste(c(w, e), collapse = " ")), 1, 3))
shown(each(function(i) sh(paste("emf2svg-conv -i", e[i], "-o e.svg && xmllint --noout e.svg &&",
	"/usr/bin/python3 -c \"import xml.etree.ElementTree as T; [print(x.text) for x in",
	"T.parse('e.svg').iter() if x.tag.endswith('text')]\""))))
# A label's UTF-8 characters are one character each in both metafiles (the
# enhanced metafile once held each byte of them as a Latin-1 character of
# its own: "été" as "Ã©tÃ©"): the enhanced metafile's UTF-16 holds every
# character, the Windows metafile's text the Latin-1 bytes of its font's
# ANSI character set, a character beyond them "?" with one warning.
accents(emf.graph, "l#.emf")
found(sh("emf2svg-conv -i l2.emf -o l.svg && grep -o 'CDATA\\[[^]]*' l.svg"))[1:2]
length(grep("CDATA[\342\202\254 \303\251t\303\251", sh("grep -o 'CDATA\\[[^]]*' l.svg"), fixed = T))
accents(wmf.graph, "l#.wmf")
walk("texts l2.wmf | grep -E '(e9|3f) '")
# The character printer places a label's bytes in its cells: a control
# byte shows as "?" and acts on nothing (a form feed in a label once added
# a page to the file, ESC sequences reached the terminal), nor do the C1
# controls, a lone byte or in UTF-8; Latin-1 and UTF-8 text stays
one(printer, "a.prt")
sh("tr -d -c '\\f' < a.prt | wc -c")
sh("tr -d '\\n\\f' < a.prt | LC_ALL=C tr -d '[:print:]\\240-\\377' | wc -c")
pages <- sh(paste("/usr/bin/python3 -c \"[print(p.decode('latin-1').replace('\\n', ' '))",
	"for p in open('a.prt', 'rb').read().split(b'\\f')[1:-1]]\""))
length(pages)
shown(as.list(pages))
printer(file = "c.prt", width = 60, height = 20)
plot(1:3, main = "a\014b\033[2J\233[1m\302\233[4m caf\351 \303\251t\303\251")
dev.off()
sh("tr -d -c '\\f' < c.prt | wc -c")
sh("grep -a -c -F 'a?b?[2J?[1m?[4m caf'  c.prt")
sh("LC_ALL=C grep -a -c \"caf$(printf '\\351') $(printf '\\303\\251t\\303\\251')\" c.prt")
# A character of a label is one cell, however many bytes its UTF-8 takes (each
# byte once took a cell of its own, so the text was wider and off its place):
# the page of UTF-8 labels, across and up the page, is the page of ASCII
# labels of as many characters, character for character; a Latin-1 byte is a
# character too
cells <- function(f, main, ylab, lab) {
	printer(file = f, width = 40, height = 12)
	plot(1:3, main = main, ylab = ylab)
	text(2, 2, lab)
	dev.off()
}
cells("u.prt", "\303\251t\303\251 \342\202\254x caf\351", "\303\251t\303\251", "ab\360\237\230\200c")
cells("v.prt", "ete Ex cafe", "ete", "abXc")
sh(paste("/usr/bin/python3 -c \"u = open('u.prt', 'rb').read().decode('utf-8', 'surrogateescape');",
	"v = open('v.prt', 'rb').read().decode('ascii'); m = {'\\u00e9': 'e', '\\u20ac': 'E', '\\U0001f600': 'X', '\\udce9': 'e'};",
	"print(''.join(m.get(c, c) for c in u) == v, len(u) == len(v), u.count('\\u00e9'))\""))
# PostScript font names are written into the prolog as PostScript names: a
# name that would end there is refused before a file is made (one once
# added a page, another broke the file)
postscript(file = "f.ps", fonts = c("Helvetica", "Times-Roman\nshowpage"))
postscript(file = "f.ps", fonts = "Helvetica) showpage (")
postscript(file = "f.ps", fonts = c("Helvetica", "Symbol", "Courier-Bold", "Bad/Name"))
sh("ls f.ps 2> /dev/null | wc -l")
