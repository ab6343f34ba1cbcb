# Weighted medians, the join index of two sorted code vectors and the old
# missing-value code.
weighted.median(c(1, 2, 3, 4), c(1, 1, 1, 1))
weighted.median(c(3, 1, 2), c(1, 1, 2))
weighted.median(c(1, 2, 3), c(1, 2, 1))
weighted.median(c(1, 2, 3, 4), c(1, 1, 0, 2))
weighted.median(c(1, NA), c(1, 1))
weighted.median(c(1, NA), c(1, 1), na.rm = T)
join.index(c(1, 1, 2), c(1, 3))
join.index(c(1, 1, 2), c(1, 3), all.x = T)
join.index(c(1, 1, 2), c(1, 3), all.y = T)
old.na(c(1, -99, 3), -99)
old.na(c(5L, -99L), -99)
old.na(c("a", "-99"), -99)
