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
ar.gm <- function(...) .S(ar.gm(...), "argm")
acm.filt <- function(...) .S(acm.filt(...), "acmfl")
acm.ave <- function(...) .S(acm.ave(...), "acmav")
acm.smo <- function(...) .S(acm.smo(...), "acmsm")
