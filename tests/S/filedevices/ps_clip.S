# PostScript output is clipped to the plot region, as on the other devices:
# a line drawn far beyond it stays within the region that a polygon over
# the user coordinates fills (ghostscript's bounding boxes, in points).
use.legacy.graphics(T)   # the traditional graphics routines, not the library
box <- function(f) as.numeric(unlist(strsplit(system(paste("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox", f,
	"2>&1 | grep HiRes | cut -d' ' -f2-"), intern = T), " ")))
for(h in c(F, T)) {
	postscript("c.ps", horizontal = h); plot(-2:2, -3:1, type = "n", axes = F)
	lines(c(-3, 3), c(-4.5, 4.5)); dev.off()
	postscript("d.ps", horizontal = h); plot(-2:2, -3:1, type = "n", axes = F)
	u <- query("usr"); polygon(u[c(1, 2, 2, 1)], u[c(3, 3, 4, 4)]); dev.off()
	l <- box("c.ps"); p <- box("d.ps")
	# the line leaves the region at its bottom and top (portrait) and stays inside it
	print(c(all(l >= p[1:2][c(1, 2, 1, 2)] - 1 & l <= p[3:4][c(1, 2, 1, 2)] + 1),
		abs(l[if(h) c(1, 3) else c(2, 4)] - p[if(h) c(1, 3) else c(2, 4)]) < 1))
}
system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r20 -sOutputFile=c.png c.ps 2>&1; echo $?", intern = T)
