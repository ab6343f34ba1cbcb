# The WMF device: page files named from a template, the placeable header,
# colours, symbols and the mended limits, read back by a record walker
# written from the file layout, by wmf2svg with xmllint and by ImageMagick.
walk <- function(...) system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/check_metafile.py", sep = ""), ...), intern = T)
sh <- function(cmd) system(cmd, intern = T)
recs <- function(f, pattern) { r <- walk("records", f); r[grep(pattern, r)] }
invisible(sh("rm -rf w e s o c && mkdir w e s o c"))
# a picture of five things on page 1, a blank page, a line, then symbol 7
z <- wmf.graph("w/plot#.wmf")
z$pointsize
.Lines(c(0.1, 0.5, 0.9), c(0.1, 0.9, 0.3))
set.am(10, 2)
.Polygon(c(0.2, 0.4, 0.3), c(0.2, 0.2, 0.5))
set.am(10, 1)
.Marks(c(0.6, 0.7, 0.8), c(0.5, 0.5, 0.5), 16)
.Text(0.5, 0.7, "abc")
.Image(c(0.6, 0.7, 0.8, 0.9), c(0.1, 0.2, 0.3), c(1, 2, 3, 4, 5, 6), 1, 6, -1)
.Clear()
.Clear()
.Lines(c(0.1, 0.9), c(0.5, 0.5))
.Clear()
.Marks(0.5, 0.5, 7)
dev.off()
sh("ls w")
walk("check w/plot1.wmf w/plot2.wmf w/plot3.wmf")
sh("head -c 4 w/plot1.wmf | od -An -tx1; tail -c 6 w/plot1.wmf | od -An -tx1")
walk("header w/plot1.wmf")[c(1, 2, 5)]
recs("w/plot1.wmf", "^SetWindow")
# symbol 16: one polygon of 8 points per mark; symbol 7: a closed square and two lines
length(recs("w/plot1.wmf", "^Polygon 20 8 "))
substring(recs("w/plot3.wmf", "^Polyline"), 1, 12)
sh("wmf2svg -o w1.svg w/plot1.wmf 2>/dev/null; xmllint --noout w1.svg && echo svg ok")
sh("grep -c '<polyline' w1.svg; grep -c '<polygon' w1.svg; grep -c '<rect' w1.svg; grep -o '>abc<' w1.svg")
sh("convert w/plot1.wmf w1.png && convert w1.png -format '%w %h' info:")
# existing names are skipped, links are not written through
invisible(sh("touch e/plot1.wmf e/plot2.wmf; ln -s victim s/plot1.wmf"))
wmf.graph("e/plot#.wmf")
.Lines(c(0.1, 0.9), c(0.5, 0.5))
.Clear()
.Lines(c(0.1, 0.9), c(0.5, 0.5))
dev.off()
wmf.graph("s/plot#.wmf")
.Lines(c(0.1, 0.9), c(0.5, 0.5))
dev.off()
sh("ls e; ls s")
# without "#" the number goes in front of the base name
wmf.graph("o/plot.wmf")
.Lines(c(0.1, 0.9), c(0.5, 0.5))
.Clear()
.Lines(c(0.1, 0.9), c(0.5, 0.5))
dev.off()
sh("ls o")
# colours 1 to 7 are red 1 to 7, background 5: col 0, 9 and -3 give 5, 2 and 3
wmf.graph("c/col#.wmf", colors = cbind(1:7, 0, 0), background = 5)
for(k in c(0, 9, -3)) {
	set.am(10, k)
	.Lines(c(0.1, 0.9), c(0.5, 0.5))
}
dev.off()
recs("c/col1.wmf", "^CreatePenIndirect 9 0 15 ")
# with gray, the direct colour (255, 0, 0) is grey 76: 76 + 256 * 76 = 19532
wmf.graph("c/gray#.wmf", gray = T)
set.am(133, 1); set.am(134, 255); set.am(135, 0); set.am(136, 0); set.am(137, 1)
.Lines(c(0.1, 0.9), c(0.5, 0.5))
dev.off()
recs("c/gray1.wmf", "^CreatePenIndirect 9 0 15 ")
# a long face name is cut to 31 characters: 12 + (31 + 3) / 2 words;
# image values beyond the limits take the end colours (black, cyan);
# coordinates beyond 16 bits are held at 32767
wmf.graph("c/lim#.wmf", fonts = paste(rep("f", 40), collapse = ""))
.Text(0.5, 0.5, "x")
.Image(c(0.1, 0.2, 0.3), c(0.1, 0.2), c(-5, 100), 0, 1, -1)
.Polygon(c(-5, 5, -5), c(0.2, 0.2, 0.5))
dev.off()
substring(recs("c/lim1.wmf", "^CreateFontIndirect"), 1, 21)
recs("c/lim1.wmf", "^CreateBrushIndirect")[3:4]
walk("xs c/lim1.wmf Polygon")
walk("check c/lim1.wmf")
# refused before a device is made
n <- dev.count()
wmf.graph("x#.wmf", pointsize = -1)
wmf.graph("x#.wmf", width = 40)
wmf.graph("x#.wmf", line.map = c(1, 9))
dev.count() == n
# a failed write is reported; a polygon too large for a record is refused
wmf.graph("/dev/full")
.Lines(c(0.1, 0.9), c(0.5, 0.5))
dev.off()
wmf.graph("c/big#.wmf")
.Polygon(seq(0, 1, length = 40000), rep(0.5, 40000))
dev.off()
