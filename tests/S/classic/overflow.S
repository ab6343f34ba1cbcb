# Column and row summaries and Euclidean distances whose squares or partial
# sums leave double range although the results fit: formed again from the
# values divided by a power of two.  Expected values in exact rational
# arithmetic (make_overflow.py; NumPy, pandas and scipy's pdist give inf).
m <- matrix(c(1e154, 2e154, 3e154, 1, 2, 4), 3)
colVars(m)
colVars(m)[1] == 1.0000000000000002e+308
rowVars(t(m))[1] == 1.0000000000000002e+308
colVars(m, weights = c(1, 2, 1))[1] == 5.000000000000001e+307
colMeans(matrix(c(1e308, 1.5e308), 2)) == 1.25e+308
rowMeans(matrix(c(1e308, 1.5e308), 1)) == 1.25e+308
colSums(matrix(c(1e308, 1e308, -1.7e308), 3)) == 3.000000000000001e+307
colMeans(matrix(c(1e308, 1.5e308, NA), 3), na.rm = T) == 1.25e+308
# results truly beyond range stay infinite, missing values missing
colSums(matrix(c(1e308, 1e308, 1e308), 3))
colVars(matrix(c(1e200, -1e200, 0), 3))
colVars(matrix(c(1e154, NA, 3e154), 3))
x <- matrix(c(1e200, -1e200, 3e200, 0, 1, 0), 3)
dist(x)
all(dist(x) == c(2e+200, 2e+200, 4e+200))
dist(matrix(c(1e308, -1e308, 0, 0), 2))
# two knots scaled by 1e30: the natural spline is computed in units of a
# power of two (squared intervals overflowed single precision: NaN)
s <- spline(c(1, 2, 3, 4) * 1e30, c(1, 4, 9, 16), n = 9)
all(abs(s$x / 1e30 - (1 + (0:9)/3)) < 1e-6)
max(abs(s$y - c(1.0, 1.8814814814814815, 2.8518518518518516, 4.0, 5.399999999999998,
	7.066666666666666, 9.0, 11.185185185185185, 13.54814814814815, 16.000000000000004))) < 1e-5
