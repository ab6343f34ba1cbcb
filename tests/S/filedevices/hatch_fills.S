# Hatched fills on the file devices that draw through the software
# primitives (pic, HP-GL, the character printer) and on PostScript: the
# files are byte for byte those the devices wrote before the scan visited
# only the edges near each line and the output was held in large pieces
# (the digests below are of the files written then), and the outside tools
# read them.  Outlines long enough for the edge sweep (a circle, a
# self-crossing random outline, both through vertices on the lines) and
# short ones (a star, an outline with a hole, pieces separated by NA), at
# level, steep, upright and slanted angles; bars and a legend.
sh <- function(cmd) system(cmd, intern = T)
fills <- function() {
	set.seed(5)
	a <- 2 * pi * (1:300) / 300
	k <- sample(0:20, 400, replace = T) / 20
	shapes <- list(list(x = 0.5 + 0.45 * cos(a), y = 0.5 + 0.45 * sin(a)),
		list(x = runif(200), y = runif(200)), list(x = k[1:200], y = k[201:400]),
		list(x = 0.5 + 0.4 * cos(pi/2 + 4 * pi * (0:4) / 5), y = 0.5 + 0.4 * sin(pi/2 + 4 * pi * (0:4) / 5)),
		list(x = c(0.1, 0.9, 0.9, 0.1, 0.1, 0.3, 0.3, 0.7, 0.7, 0.3, 0.1),
			y = c(0.1, 0.1, 0.9, 0.9, 0.1, 0.3, 0.7, 0.7, 0.3, 0.3, 0.1)),
		list(x = c(0.1, 0.4, 0.25, NA, 0.6, 0.9, 0.9, 0.6), y = c(0.1, 0.1, 0.4, NA, 0.6, 0.6, 0.9, 0.9)))
	for(s in shapes) {
		plot(0:1, 0:1, type = "n")
		for(ang in c(0, 30, 89.8, 90, 90.3, 135)) polygon(s$x, s$y, density = 12, angle = ang, col = 2 + ang %% 5)
		polygon(s$x, s$y, density = 40, angle = 60)
	}
	barplot(c(3, 5, 2, 7), density = c(5, 10, 20, 30), angle = c(0, 45, 90, 135))
	legend(1, 6, c("a", "b", "c"), density = c(5, 10, 20), angle = c(0, 45, 135))
}
pic("h.pic"); fills(); dev.off()
hpgl(file = "h.hpgl"); fills(); dev.off()
printer(file = "h.prt"); fills(); dev.off()
postscript("h.ps"); fills(); dev.off()
sh("for f in h.pic h.hpgl h.prt; do sha256sum < $f | cut -c1-16; done")
sh("grep -v CreationDate h.ps | sha256sum | cut -c1-16")
sh("groff -p -Tps h.pic > h-pic.ps 2> /dev/null; echo $?; gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage h-pic.ps 2>&1; echo $?")
sh("hp2xx -q -m png -f h-hpgl.png h.hpgl > /dev/null 2>&1; echo $?")
sh("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage h.ps 2>&1; echo $?")
