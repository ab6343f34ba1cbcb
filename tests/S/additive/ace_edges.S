# ace and avas at their edges.  Their transformations do not depend on the
# units of x or y: data in units of 2^90 (values of 1e20 and more were read
# as missing, so every column became 0 and ace failed) now give the same
# fit bit for bit as the data themselves.  Observations of weight 0 take no
# part in a fit (the fit of the others, NA for them: the avas smoothers
# divided by windows of zero weight and every value was NaN); arguments the
# routines cannot use are refused in words, not as error codes.
x <- cbind(c(0.12, 0.85, 0.33, 0.61, 0.07, 0.94, 0.48, 0.27, 0.71, 0.55, 0.19, 0.88, 0.39, 0.66,
	0.02, 0.77, 0.44, 0.31, 0.58, 0.99), c(0.5, 0.1, 0.9, 0.3, 0.7, 0.2, 0.8, 0.4, 0.6, 0.05,
	0.95, 0.15, 0.85, 0.25, 0.75, 0.35, 0.65, 0.45, 0.55, 0.12))
y <- x[, 1]^2 + x[, 2] + c(0.03, -0.05, 0.02, 0.04, -0.01, 0.06, -0.03, 0.01, -0.04, 0.05,
	-0.02, 0.03, -0.06, 0.02, 0.01, -0.03, 0.04, -0.01, 0.02, -0.05)
a <- ace(x, y)
b <- ace(x * 2^90, y * 2^90)
identical(a$tx, b$tx) && identical(a$ty, b$ty) && identical(a$rsq, b$rsq)
b <- ace(x * 1e25, y)
max(abs(b$tx - a$tx)) < 1e-5
a <- avas(x, y)
b <- avas(x * 2^-90, y * 2^90)
identical(a$tx, b$tx) && identical(a$ty, b$ty) && identical(a$rsq, b$rsq)
w <- rep(1, 20)
w[c(2, 9, 15)] <- 0
a <- avas(x, y, w)
b <- avas(x[w > 0, ], y[w > 0])
identical(a$tx[w > 0, ], b$tx) && identical(a$ty[w > 0], b$ty) && identical(a$rsq, b$rsq)
a$tx[c(2, 9, 15), ]
a$ty[c(2, 9, 15)]
# the same for ace (the first rows of weight 0 once got their
# neighbours' mean and moved the fit of the others)
w <- rep(1, 20)
w[1:4] <- 0
a <- ace(x, y, w)
b <- ace(x[5:20, ], y[5:20])
identical(a$tx[5:20, ], b$tx) && identical(a$ty[5:20], b$ty) && identical(a$rsq, b$rsq)
a$ty[1:4]
avas(x[1:2, ], y[1:2])
ace(x, y, wt = rep(0, 20))
avas(x, y, wt = c(-1, rep(1, 19)))
ace(x, rep(1, 20))
ace(x, y, cat = 3)
ace(x, y, ns = 0)
avas(x, y, span = -0.5)
ace(matrix(0, 0, 2), numeric(0))
