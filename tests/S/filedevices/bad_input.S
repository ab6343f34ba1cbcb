# Missing, infinite and far-away coordinates given to the primitives, on
# every file device: each output holds only finite numbers and opens in its
# reader.  A missing point breaks a line or a polygon; an infinite one is left
# out; a far one is clipped.  (The image, with an infinite cell boundary, is
# not drawn; pic, HP-GL and the printer have no images.)  Reports of points out of bounds are silenced
# (err -1): the soft devices' own clipping is not what is tried here.
bad <- function(image = T) {
	plot(1:10)
	par(err = -1)
	.Lines(c(1, NA, 3), 1:3)
	.Lines(c(1, Inf, 3), 1:3)
	.Lines(c(1, 1e30, 3), c(1, 5, 3))
	.Polygon(c(1, Inf, 5), c(1, 5, 9))
	.Polygon(c(2, 1e38, 5), c(2, 5, 9))
	.Segments(c(1, 2), c(1, 2), c(Inf, 3e38), c(2, 2))
	.Text(NA, 5, "x", 0.5)
	.Text(Inf, 5, "x", 0.5)
	.Marks(c(1, Inf, NA), c(1, 2, 3), 1:1)
	.Marks(c(2, 1e38), c(2, 2), 79)
	if(image) .Image(c(1, Inf, 3, 4), 1:4, 1:9, 0, 10, 0)
	dev.off()
}
shell <- function(cmd) system(cmd, intern = T)
# a count of the non-finite numbers of a file (none expected)
odd <- function(f) shell(paste("grep -a -o -w -E -- 'nan|-nan|inf|-inf|NaN|Inf|-2147483648' ", f, " | wc -l", sep = ""))
pdf.graph("a.pdf"); bad()
odd("a.pdf")
shell("qpdf --check a.pdf > /dev/null 2>&1; echo $?")
shell("pdftoppm -r 30 -png a.pdf a 2>&1; echo $?")
shell("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r30 -sOutputFile=a-gs.png a.pdf 2>&1; echo $?")
postscript("a.ps"); bad()
odd("a.ps")
shell("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r30 -sOutputFile=ps-%d.png a.ps 2>&1; echo $?; ls ps-*.png")
pic("a.pic"); bad(F)
odd("a.pic")
shell("groff -p -Tps a.pic 2>&1 > a-pic.ps; echo $?")
shell("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r30 -sOutputFile=pic.png a-pic.ps 2>&1; echo $?")
hpgl("a.hpgl"); bad(F)
odd("a.hpgl")
shell("hp2xx -q -m png -f a-hpgl.png a.hpgl > /dev/null 2>&1; echo $?")
printer(width = 60, height = 30, file = "a.txt"); bad(F)
# every row within the page's 60 columns, one page of at most 30 rows
shell("awk 'length > 60' a.txt | wc -l")
shell("tr -d '\\f' < a.txt | wc -l")
# a tiny page: every mark lands on its only cell, and drawing ends
printer(width = 1, height = 1, file = "one.txt"); plot(1:10); .Marks(5, 5, 1); dev.off()
shell("wc -c < one.txt")
