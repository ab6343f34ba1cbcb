# A hatched polygon reaching far beyond the plot hatches what the plot shows
# of it: a triangle of half-width 10^2, 10^8 and 10^30 user units around a
# plot of 0 to 10 covers the whole plot, so each page is hatched alike at 5
# lines an inch (about a quarter of the pixels dark at 20 dots an inch, lines
# one dot wide every four).  Each page's share of dark pixels in its middle
# is measured on ghostscript's picture of the PostScript file (the title
# outside that middle makes a page of each plot).
postscript(file = "h.ps")
for(s in c(1e2, 1e8, 1e30)) {
	plot(0:10, 0:10, type = "n", axes = F, main = "far")
	polygon(c(-s, s, 0), c(-s, -s, s), density = 5)
}
dev.off()
invisible(system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r20 -dGraphicsAlphaBits=1 -sOutputFile=h%d.pgm h.ps"))
dark <- as.numeric(system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/dark.py", sep = ""),
	"h1.pgm h2.pgm h3.pgm"), intern = T))
dark > 0.15 & dark < 0.4
abs(dark - dark[1]) < 0.05
