# Group codes given as fractional or logical numbers are taken as integers.
igroupSums(c(1, 2, 3), c(1.5, 2, 1))
igroupMaxs(c(4, 5, 6), c(T, T, T))
igroupMeans(c(2, 4, 9), c(2.9, 2.1, NA), ngroups = 2)
setAs("numeric", "character", 3)
