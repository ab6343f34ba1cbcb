Z <- dyn.load("../../glmx/libGLMX.so")
hq <- function(tab, lev)
  .C("hareq", as.integer(ncol(tab)), as.double(g), as.double(tab), length(lev),
     as.double(lev), out = double(ncol(tab) * length(lev)))$out
g <- seq(0, 5, length = 101)
tab <- cbind(1 - exp(-0.7 * g), (g / 5)^2)
lev <- c(0.3, 0.05, 0.9, 0.5, 0.0123)
# numpy.interp(lev, curve, g) for each curve; levels need not be sorted.
want <- c(0.5096711680457297, 0.07349392677838883, 3.2895528827267713, 0.9903475435833561,
          0.01788072228480724, 2.738532110091743, 1.1177777777777778, 4.743386243386244,
          3.5354609929078014, 0.5543478260869565)
max(abs(hq(tab, lev) - want)) < 1e-12
# A tabulated level gives its grid point exactly, a level halfway between
# two the midpoint of theirs.
identical(hq(tab, tab[38, 1])[1], g[38])
abs(hq(tab, (tab[11, 1] + tab[12, 1]) / 2)[1] - (g[11] + g[12]) / 2) < 1e-12
# Outside the table: the first and last grid points.
hq(tab, c(-1, 0, 2))
