# Mistyped arguments to the grid of a cubic spline and to the monotone
# spline are reported against the call typed.
cubic.spline.grid(y ~ x)
cubic.spline.grid(list(1, 2:3), from = 0, to = 4)
cubic.spline.grid(c("a", "b"), from = 0, to = 4, n = 6)
cubic.spline.grid(c(3, NA, 1), from = 0, to = 4, n = 6)
mono.spline(factor(c("a", "b", "c")), c(0, 1, 2), c(0.5, 1.5))
mono.spline(c(0, 1, 2), list(0, 1:2, 2), c(0.5, 1.5))
mono.spline(c(0, 1, 2), c(0, 1, 2), "a")
mono.spline(c(0, 1, 2), c(0, 1, 2), c(0.5, NA))
mono.spline(c(0, 1, 2), c(0, 1, 2), c(0.5, 1.5), boundary = data.frame(a = 1:2))
mono.spline(c(0, 1, 2), c(0, 1, 2), c(0.5, 1.5), boundary = numeric(0))
mono.spline(c(0, 1, 2), c(0, 1, 2), c(0.5, 1.5), boundary = sum)
