# Ordering doubles that hold missing values or NaN: the numbers in order,
# then the missing positions in input order, in either direction.
x <- c(3.5, NA, 1.25, 7, NA, 2)
order(x)
order(x, decreasing = T)
sort.list(x)
x[order(x)]
order(c(3.5, NaN, 1.25, 0))
order(c(NA, NA, 1.5))
order(c(NA, 2.5))
order(as.double(c(NA, NA)))
# ties keep their input order around the missing ones
order(c(2.5, NA, 1.5, 2.5, 1.5))
# partial orders: the requested positions are right
y <- c(5.5, NA, 3.5, 9.5, 1.5, NA, 7.5)
sort.list(y, 1)[1]
y[sort.list(y, c(1, 5))][c(1, 5)]
sort.list(y, 6)[6:7]
# single precision
order(as.single(c(2.5, NA, 1.5)))
# longer vectors take the same way: 1000 values with every third missing
v <- as.double((1:1000 * 37) %% 1001)
v[seq(3, 1000, by = 3)] <- NA
o <- order(v)
c(all(!is.na(v[o[1:667]])), all(v[o[2:667]] > v[o[1:666]]), all(o[668:1000] == seq(3, 1000, by = 3)))
