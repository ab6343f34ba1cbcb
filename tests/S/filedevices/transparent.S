# The pic and HP-GL devices leave out what the graphics library draws in a
# fully transparent colour (lines, points, polygons, segments and text),
# as the PostScript device does; what follows is drawn as before.
draw <- function() {
	plot(1:10, type = "n", axes = F)
	lines(c(1, 10), c(1, 10), col = "#FF000000")
	points(c(2, 3), c(5, 5), col = "transparent", pch = "x")
	polygon(c(1, 5, 3), c(1, 1, 4), col = "transparent", border = "transparent")
	segments(1, 9, 9, 9, col = "transparent")
	text(5, 2, "hidden", col = "transparent")
	text(5, 8, "shown")
	lines(c(1, 10), c(10, 1))
}
pic("t.pic")
draw()
dev.off()
l <- system("cat t.pic", intern = T)
# one line to draw, one move before it, one label
length(grep("^line", l))
length(grep("^move", l))
sub(" at .*", "", l[grep("\"", l)])
system("groff -p -z -ww t.pic 2>&1", intern = T)
system("groff -p -Tps t.pic > t.ps; gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- t.ps 2>&1 | tr -s ' \\r' '\\n\\n' | grep -e shown -e hidden -e x", intern = T)
hpgl("t.hpgl", width = 8, height = 7)
draw()
dev.off()
h <- system("tr ';' '\\n' < t.hpgl", intern = T)
# the pen goes down for the one line only; one label of five characters
length(grep("^PD$", h))
paste(substring(h[grep("^LB", h)], 3, 3), collapse = "")
system("hp2xx -q -m png -f t.png t.hpgl > /dev/null 2>&1; echo $?", intern = T)
