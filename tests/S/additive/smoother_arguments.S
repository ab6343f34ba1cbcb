# Mistyped arguments to the smoothing spline and the super smoother are
# reported against the call typed, in the function's own words.
smooth.spline(sum, 1:10)
smooth.spline(1:10, list(a = 1:10))
smooth.spline(1:10, 1:10, w = quote(w))
supsmu(y ~ x, 1:10)
supsmu(1:10, sum)
supsmu(1:10, (1:10)^2, periodic = NULL)
supsmu(1:10, (1:10)^2, periodic = sum)
supsmu(1:10, (1:10)^2, periodic = list(T))
supsmu(1:10, (1:10)^2, bass = Inf)
