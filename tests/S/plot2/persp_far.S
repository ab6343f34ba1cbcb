# Perspective plots whose lines reach far beyond the raster: a half-range of
# 10^10 or 10^-10, an eye close to the surface or inside the grid's span,
# heights of 10^30.  Each line was stepped one raster unit at a time also
# where it runs off the raster: persp(m, xr = 1e10) on this 50 by 50 grid
# ran for more than ten minutes.  The points beyond the raster's columns are
# now skipped and a steep line's points in one column taken a block at a
# time, drawing the same picture; the plots take about the time of ordinary
# ones, and the file opens in ghostscript.
sh <- function(cmd) system(cmd, intern = T)
now <- function() as.numeric(sh("date +%s.%N"))
m <- matrix(sin(1:2500/37), 50)
t0 <- now()
postscript(file = "far.ps")
persp(m, xr = 1e10)
persp(m, yr = 1e10)
persp(m, xr = 1e-10, yr = 1e10)
persp(m, eye = c(-0.5, -0.5, m[13, 13]))
persp(m, eye = c(0.3, -2, 0.5))
persp(m * 1e30)
persp(m, width = 1e9)
dev.off()
now() - t0 < 30
sh("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage far.ps 2>&1; echo $?")
