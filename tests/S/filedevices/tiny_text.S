# Text asked at a character size too small to show.  The HP-GL device wrote
# the size command as SI0.000000,0.000000;, which the plotter refuses (hp2xx
# stops at it with "Illegal parameters"); it now writes the smallest size
# the command can give.  The metafiles made the font 0 units high, which a
# Windows reader takes as "the default height", drawing the text at the
# usual size; the font is now 1 unit high.
sizes <- c(1e-30, 1e-6, 1e-3)
draw <- function() {
	plot(1:3)
	for(i in 1:3) text(2, i, "tiny", cex = sizes[i])
}
hpgl("t.hpgl", ask = F)
draw()
dev.off()
system("grep -o 'SI[^;]*;' t.hpgl", intern = T)
system("hp2xx -q -m png -f t.png t.hpgl > /dev/null 2>&1; echo $?", intern = T)
check <- paste("/usr/bin/python3 ", getenv("VOREL_TEST_DIR"), "/../metafiles/check_metafile.py", sep = "")
wmf.graph("t#.wmf")
draw()
dev.off()
emf.graph("t#.emf")
draw()
dev.off()
# the heights of the fonts made (the first number after the record's size):
# the axis labels', then the tiny texts' one
system(paste(check, "records t1.wmf | awk '$1 == \"CreateFontIndirect\" {print $3}'"), intern = T)
system(paste(check, "records t1.emf | awk '$1 == \"EXTCREATEFONTINDIRECTW\" {print $4}'"), intern = T)
system("convert t1.wmf t.png 2>&1; echo $?", intern = T)
invisible(system("rm -f t.png", intern = T))
