# Graphics parameters far beyond the integer range (a line type and a font
# of 1e30) still give PostScript that renders, from the PostScript device
# and from the PostScript-file program (one line drawn solid, the title in
# the first font).
postscript("a.ps")
plot(1:3, lty = 1e30, type = "l", main = "T", font = 1e30)
dev.off()
ps.file("b.ps", horizontal = F)
plot(1:3, lty = 1e30, type = "l", main = "T", font = 1e30)
dev.off()
system("for f in a.ps b.ps; do gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage $f > /dev/null 2>&1; echo $?; done", intern = T)
# the title is on the page
system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- a.ps 2>&1 | grep -c 'T'", intern = T)
