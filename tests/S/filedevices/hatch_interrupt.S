# An interrupt during a polygon's hatching ends the call: nothing more is
# drawn (its outline was drawn after the stopped fill, and the pieces
# after it: the list held their lines and segments), the call ends with
# "Interrupt" and the session goes on.  The page's replay draws as much of
# the fill as was drawn, and no more.  The outline of 10^5 random points
# reaches far beyond the plot and the page, where its segments are cut
# away, so that the file holds few of the many a second draws; the page is
# begun by a triangle's outline (density 0).
sh <- function(cmd) system(cmd, intern = T)
set.seed(7)
x <- c(runif(1e5), NA, 1e-4, 3e-4, 2e-4)
y <- c(runif(1e5), NA, 1e-4, 1e-4, 3e-4)
# the two pages compared where they lie in the file, after their
# "%%Page: 1 1" and "%%Page: 2 2" lines
same <- paste("set -- `grep -a -b '^%%Page:\\|^%%Trailer' i.ps | cut -d: -f1`;",
	"test $(($2 - $1)) = $(($3 - $2)) && cmp -i $(($1 + 12)):$(($2 + 12)) -n $(($2 - $1 - 12)) i.ps i.ps",
	"&& test $(($2 - $1)) -gt 100000 && echo same")
start <- function() {
	postscript("i.ps")
	plot(c(0, 1e-3), c(0, 1e-3), type = "n", axes = F)
	polygon(c(0, 1e-3, 1e-3), c(0, 0, 1e-3), density = 0)
	sh("(sleep 1; kill -INT $PPID) > /dev/null 2>&1 &")
}
drawn <- function() {
	dev.dump(T)
	dev.redraw()
	dev.off()
	c(sh(same), sh("rm i.ps"))
}
start()
polygon(x, y, density = 1e6, angle = 135)
"still here"
drawn()
# The same through the legacy graphics' polygon.
use.legacy.graphics(T)
start()
polygon(x, y, density = 1e6, angle = 135)
"still here"
drawn()
