# A missing code is refused in the words of an out-of-range code, shown
# as NA, with or without nbins and weights.
tabulate(c(1, 2, 2, NA, 3))
tabulate(c(1, 2, 2, NA, 3), 3)
tabulate(c(1, 2, 2, NA, 3), 3, weights = c(1., 1, 1, 1, 1))
tabulate(as.double(c(NA, 1)))
tabulate(c(1, 2, 2, 3))
tabulate(c(1, 3, 3), 4)
