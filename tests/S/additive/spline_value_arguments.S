# Mistyped arguments to the B-spline design, the values of a spline and the
# predictions of a smoothing spline are reported against the call typed.
k <- c(0, 0, 0, 0, 1, 1, 1, 1)
spline.des(list(0, 0, 0, 0, 1, 1, 1, 1:2), 0.5)
spline.des(k, sum)
spline.des(k, 0.5, derivs = numeric(0))
spline.value(k, 1:4, x = -Inf)
spline.value(k, 1:4, x = c(0.5, Inf))
spline.value(k, 1:4, x = sum)
predict.smooth.spline(list(a = 1), 1)
predict.smooth.spline(new("timeDate", .Data = list(as.integer(c(3653, 14000)), as.integer(c(1000, 4)))), 1)
predict.smooth.spline(smooth.spline(1:10, sin(1:10)), sum)
