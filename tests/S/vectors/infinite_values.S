# Infinite values and NaN reach cut and group.sums: an infinite value lies
# outside every finite interval, infinite breaks close the outer intervals,
# and NaN counts as missing.
cut(c(-5, 0, 0.5, Inf, -Inf, NaN), c(-Inf, 0, Inf))
cut(c(-5, 0, 0.5, Inf, -Inf), c(-Inf, 0, Inf), right = F)
cut(c(Inf, 1), c(0, 2))
g <- group.sums(c(1, Inf, NaN, 2), c(1, 1, 2, 2))
g
group.sums(c(1, Inf, NaN, 2), c(1, 1, 2, 2), na.rm = T)[["sums"]]
