Z <- dyn.load("../../glmx/libGLMX.so")
# Missing and infinite times are refused: an integer or logical NA reached
# the fit as the number 9223372034707292159 (a log-likelihood of -257 for
# the times below with the first one missing), an infinite time made NaN.
hare <- function(y) .Call("hareFit", NULL, list(list(), y, NULL, NULL, NULL, list(stepping = 3L), NULL,
  NULL, 10L, NULL, 0, NULL, 0, 0, NULL, 0, 1, 0, NULL))[1:2]
tm <- c(0.5, 1.2, 2.0, 0.3, 3.1, 1.7)
st <- c(1, 1, 0, 1, 0, 1)
# d = 4 events over T = 8.8: log(d / T) = -0.7884574, d log(d / T) - d = -7.153829
unlist(hare(cbind(tm, st)))
hare(cbind(c(NA, tm[-1]), st))
hare(cbind(c(tm[-3], NA), st))
hare(structure(c(NA, 1L, 2L, 3L, 4L, 5L, 1L, 1L, 0L, 1L, 0L, 1L), .Dim = c(6, 2)))
hare(cbind(c(tm[-1], Inf), st))
hare(cbind(c(tm[-1], NaN), st))
# integer times without NA read as before: d = 4, T = 15
unlist(hare(structure(c(1L, 2L, 3L, 4L, 5L, 0L, 1L, 1L, 0L, 1L, 0L, 1L)[c(1:5, 5, 7:12)], .Dim = c(6, 2))))
log(4 / 20)
