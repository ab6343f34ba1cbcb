# Infinite data and impossible cluster counts are refused in the system's
# words, not by the compiled routine's argument check.
density(c(1, 2, Inf))
shapiro.test(c(1, 2, Inf, 4))
spline(c(1, 2, 3, Inf), c(1, 2, 3, 4))
ksmooth(c(1, 2, NA), c(1, 2, 3))
kmeans(matrix(c(1, 2, 3, 4), 4), 5)
