# The EMF device: the header record and its counts, object slots, text,
# font and polyline records, numbered pages, read back by the record walker
# and by emf2svg with xmllint.
walk <- function(...) system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/check_metafile.py", sep = ""), ...), intern = T)
sh <- function(cmd) system(cmd, intern = T)
recs <- function(f, pattern) { r <- walk("records", f); r[grep(pattern, r)] }
invisible(sh("rm -rf m && mkdir m"))
z <- emf.graph("m/fig###.emf")
z$pointsize
.Lines(c(0.1, 0.5, 0.9), c(0.1, 0.9, 0.3))
set.am(10, 2)
.Polygon(c(0.2, 0.4, 0.3), c(0.2, 0.2, 0.5))
set.am(10, 1)
.Marks(c(0.6, 0.7, 0.8), c(0.5, 0.5, 0.5), 16)
.Text(0.5, 0.7, "abc")
.Text(0.5, 0.6, "AB")
.Image(c(0.6, 0.7, 0.8, 0.9), c(0.1, 0.2, 0.3), c(1, 2, 3, 4, 5, 6), 1, 6, -1)
.Lines(c(0.1, 0.2, 0.3, 0.4, 0.5), c(0.1, 0.2, 0.1, 0.2, 0.1))
for(p in 2:7) {
	.Clear()
	.Lines(c(0.1, 0.9), c(0.5, 0.5))
}
dev.off()
sh("ls m")
walk(paste("check", paste("m/", sh("ls m"), sep = "", collapse = " ")))
f <- "m/fig001.emf"
sh(paste("head -c 8", f, "| od -An -tx1; head -c 44", f, "| tail -c 4 | od -An -tx1; tail -c 20", f, "| od -An -tx1"))
walk("header", f)[4]
# the picture readers are told of: the page on the whole reference device
walk("header", f)[1]
recs(f, "^SETWINDOW")
# the first pen, font and brush take slots 1, 2 and 3, the next pen 4, freeing 1
recs(f, "^(CREATE|EXTCREATE|DELETEOBJECT)")[1:5]
walk("texts", f)
unique(substring(recs(f, "^EXTCREATEFONT"), 1, 26))
substring(recs(f, "^POLYLINE 68 "), 1, 23)
sh(paste("emf2svg-conv -i", f, "-o m1.svg && xmllint --noout m1.svg && echo svg ok"))
sh("grep -c '<path' m1.svg; grep -o 'CDATA\\[abc\\]' m1.svg")
# emf2svg sizes its picture from the bounds
sh("grep -o '<svg [^>]*' m1.svg | grep -o 'width=\"[0-9.]*\" height=\"[0-9.]*\"'")
sh("convert m1.svg m1.png && identify -format '%w %h\\n' m1.png")
n <- dev.count()
emf.graph("x#.emf", pointsize = -1)
dev.count() == n
