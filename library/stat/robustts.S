# Robust time series: tuning constants by efficiency, GM autoregression,
# and the robust filter, smoother and forward-backward average of a series
# with additive outliers.  Each reaches its old-S interface routine; the
# arguments are looked up there by name, abbreviation or position.
#   chb(eff, ch, cb)                          Huber and bisquare constants
#   ar.gm(x, order, wsave, effgm, effloc, b, c, chr, cbr, iterh, iterb)
#   acm.filt(x, gm, s0, iter, a, b, psiovw, bottom, saves1)
#   acm.ave(x, gm, s0, iter, a, b, psiovw, savesd)
#   acm.smo(x, gm, s0, iter, a, b, psiovw, savesd)
chb <- function(...) .S(chb(...), "chb")
# The fit works in single precision: an outlier many orders of magnitude
# beyond the rest (1e36 in a series of ones) can still break the weighted
# least squares of the higher orders, which then leaves NaN in the
# estimates; that is an error rather than a structure of NaN.
ar.gm <- function(...)
{
	z <- .S(ar.gm(...), "argm")
	if(anyMissing(z$ar) || anyMissing(z$sinnov) || anyMissing(z$chat))
		stop("the fit broke down in single precision (a value too far out?): NaN in the estimates")
	z
}
acm.filt <- function(...) .S(acm.filt(...), "acmfl")
acm.ave <- function(...) .S(acm.ave(...), "acmav")
acm.smo <- function(...) .S(acm.smo(...), "acmsm")
