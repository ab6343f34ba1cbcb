# Interval numbers of cut, right-closed and left-closed, with the outer ends
# included on request; group sums and counts; tabulation.
y <- c(0, 1, 2, 2.5, NA)
cut(y, c(0, 1, 2))
cut(y, c(0, 1, 2), include.lowest = T)
cut(y, c(0, 1, 2), right = F)
cut(y, c(0, 1, 2), right = F, include.lowest = T)
cut(c(1, 2, 3, 4), 2)
z <- cut(c(0.5, 1.5), c(2, 0, 1), labels = c("low", "high"))
z
levels(z)
cut(1, c(0, 1, 2), labels = "one")
g <- group.sums(c(1, 2, NA, 4), c(1, 2, 2, 1))
g
group.sums(c(1, 2, NA, 4), c(1, 2, 2, 1), na.rm = T)[["sums"]]
group.sums(c(1, 2, 3, 4), c(1, 3, NA, 0), 2)[["counts"]]
tabulate(c(1, 3, 3))
tabulate(c(2, 2), 3)
