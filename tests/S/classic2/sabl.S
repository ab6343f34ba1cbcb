# Seasonal adjustment from S: the driver's warnings, revisions, the power
# search, a synthetic series recovered, and the revision span.
# A trend, a seasonal sine and noise (sd 0.5): both components recovered within 1.5.
x <- c(99.6, 104.84, 109.54, 111.71, 111.23, 107.55, 102.72, 98.11, 95.71, 95.32, 96.48, 99.88,
	105.52, 112.3, 115.76, 116.63, 116.62, 112.92, 108.69, 104.26, 100.98, 100.78, 102.31, 106.21,
	112.2, 117.91, 120.84, 123.37, 122.17, 119.41, 114.36, 110.51, 107.32, 106.35, 107.82, 112.3,
	117.45, 122.82, 127.77, 128.95, 129.25, 125.86, 120.0, 116.64, 112.79, 112.52, 114.36, 117.51,
	123.88, 129.37, 134.14, 134.91, 135.03, 130.95, 126.83, 122.08, 120.06, 118.78, 121.56, 124.82,
	130.42, 135.92, 139.36, 141.46, 141.34, 137.3, 133.09, 128.49, 125.64, 124.32, 126.26, 130.62,
	136.05, 141.07, 146.11, 146.85, 146.06, 142.86, 139.48, 134.32, 130.85, 129.93, 132.55, 135.97,
	141.36, 147.81, 151.06, 153.34, 152.66, 149.28, 144.97, 141.17, 137.08, 135.87, 137.42, 142.4,
	147.82, 153.63, 157.43, 159.26, 158.3, 155.24, 151.08, 146.31, 143.39, 143.45, 144.58, 147.71,
	154.87, 159.67, 163.19, 165.95, 164.67, 161.19, 156.68, 152.0, 149.36, 149.03, 150.18, 154.71)
t <- 0:119
z <- sabl(x, start = c(1990, 1), power = 1)
max(abs(z$seasonal - 10 * sin(2 * pi * t/12))) < 1.5
max(abs(z$trend - (100 + 0.5 * t))) < 1.5
max(abs(z$adjusted - (x - z$seasonal))) < 1e-4
max(abs(x - z$trend - z$seasonal - z$irregular)) < 1e-4
# even windows are lowered with a warning
z <- sabl(x[1:48], start = c(1990, 1), power = 1, nt = 12, ns = 16)
# revisions: ten whole cycles give four cycles of them, as percentages
z <- sabl(x, start = c(1990, 1), power = 1, revisions = T)
length(z$revisions)
z$revision.type
# seven whole cycles give one cycle; six give none, with a warning
length(sabl(x[1:84], start = c(1990, 1), power = 1, revisions = T)$revisions)
z <- sabl(x[1:72], start = c(1990, 1), power = 1, revisions = T)
is.null(z$revisions)
# adjusted values that are not all positive: the revisions are differences
z <- sabl(x[1:84] - 140, start = c(1990, 1), power = 1, revisions = T)
z$revision.type
# a zero cannot take the first candidate power: power 1, one warning
y <- x
y[5] <- 0
z <- sabl(y, start = c(1990, 1))
z$power
z$tstat
# logarithms of a series whose seasonal swing grows with its level
m <- exp(0.01 * t) * (1 + 0.2 * sin(2 * pi * t/12)) * 50
z <- sabl(m, start = c(1990, 1))
abs(z$power) <= 0.25
# one power, no search: the adjusted series is back in the original scale
z <- sabl(m, start = c(1990, 1), power = 0)
max(abs(z$adjusted - exp(log(m) - z$seasonal))) < 1e-3
# the power front end: an invalid code searches the seven powers with a warning
z <- .Fortran("sablp", as.single(m), 120:120, 12:12, 3:3, as.single(1), as.single(0),
	p = single(1), xt = single(120))
abs(z$p) <= 0.25
# month lengths: a series equal to the days of its months becomes 30.4375
.Fortran("sablm", as.single(c(31, 29, 31, 30)), 1:1, 2000:2000, 4:4, 2000:2000, xm = single(4))$xm
# the revision span: a series ending in December starts it in January of
# Y2 - K + 1; one ending in May starts it in June of Y2 - K
unlist(.Fortran("rgo", 1:1, 1990:1990, 12:12, 2000:2000, 12:12, rp = integer(1), ry = integer(1))[6:7])
unlist(.Fortran("rgo", 1:1, 1990:1990, 5:5, 2000:2000, 12:12, rp = integer(1), ry = integer(1))[6:7])
# NP 0 means 12; a series of three cycles less one value is too short
unlist(.Fortran("rgo", 1:1, 1990:1990, 12:12, 1996:1996, 0:0, rp = integer(1), ry = integer(1))[6:7])
length(sabl(x[1:36], start = c(1990, 1), power = 1)$trend)
sabl(x[1:35], start = c(1990, 1), power = 1)
cat("after\n")
# a length that disagrees with the periods and years is refused when they are used
.Fortran("sabl", as.single(x), 1:1, 1990:1990, 12:12, 2000:2000, 120:120, 12:12, integer(1),
	as.single(1), 1:1, 0:0, 0:0, 0:0, 1:1, single(1), single(1), single(120), single(120),
	single(120), single(132), single(132), single(120), single(120), single(120), single(60))
cat("after\n")
# the calendar adjustment: a series made of a known trading-day effect
# (Monday to Saturday 0.3, -0.1, 0.2, 0, -0.2, 0.1 per day, Sunday their
# negative sum) on a trend and seasonal pattern is adjusted to within 0.15
# a gross outlier gets robustness weight 0 and leaves the components in place
x2 <- x
x2[60] <- x2[60] + 100
z <- sabl(x2, start = c(1990, 1), power = 1)
z$weights[60]
max(abs(z$seasonal - 10 * sin(2 * pi * t/12))) < 1.5
# NP 0 means 12 but runs no calendar adjustment; neither does NP 4
z <- sabl(x, start = c(1990, 1), frequency = 0, power = 1, calendar = T)
all(z$calendar == 0)
z <- sabl(x, start = c(1990, 1), frequency = 4, power = 1, calendar = T)
all(z$calendar == 0)
# messages: a code below 1 or without a text prints nothing; a warning goes on
.Fortran("ewrt", 0:0)[[1]]
.Fortran("ewrt", 33:33)[[1]]
.Fortran("ewrt", 32:32)[[1]]
# a negative value has no square: the inverse transformation is refused
.Fortran("ptri", as.single(c(-1, 2)), 2:2, as.single(0.5), single(2))
cat("after\n")
# the calendar adjustment: months made of a known trading-day effect
# (Monday to Saturday 0.3, -0.1, 0.2, 0, -0.2, 0.1 per day, Sunday minus
# their sum, holidays removed, all per 30.4375 days) on a trend and a
# seasonal pattern, then scaled by the month's length; the calendar
# component found matches the effect
x <- c(101.9577, 95.9234, 109.3943, 107.2144, 110.0181, 103.9400, 103.3647, 99.9523, 93.9134,
	96.8219, 94.5391, 101.3193, 105.6978, 99.2227, 112.8051, 111.0781, 113.5208, 107.3019,
	107.7543, 103.4340, 97.6892, 100.2262, 98.1554, 104.5225, 108.9296, 106.3714, 116.8532,
	114.5505, 116.6715, 111.2059, 110.9572, 107.3526, 101.3492, 103.7200, 101.7978, 108.7826,
	112.6390, 105.9225, 120.8574, 117.7587, 120.9384, 114.8171, 114.8420, 110.7576, 104.9165,
	107.0991, 105.5241, 112.1021, 116.4188, 109.2462, 124.3342, 121.3578, 124.4004, 118.4365,
	117.6519, 115.0300, 108.2096, 111.2302, 108.9701, 115.9620, 120.4137, 112.4969, 127.8389,
	124.8708, 128.5922, 121.4723, 122.1361, 118.2216, 111.7999, 114.6865, 112.7066, 118.7673,
	123.9094, 119.9768, 131.1107, 128.7624, 131.7806, 125.1602, 126.0985, 121.8333, 115.3754,
	118.5142, 115.9244, 122.8290, 127.2751, 119.1232, 135.2350, 132.2819, 135.4497, 128.7802,
	129.7198, 125.1446, 119.1449, 122.0732, 119.3177, 127.2032, 131.0582, 122.4087, 138.7131,
	135.8803, 138.6787, 132.5567, 132.9340, 129.3914, 122.6174, 125.8075, 123.0926, 130.7441,
	134.7421, 125.7046, 142.9635, 139.0219, 142.9433, 135.9209, 136.9259, 132.8036, 126.1861,
	129.1343, 126.8629, 134.0362)
eff <- c(0.09819, 0.00000, -0.09819, -0.00000, -0.19637, -0.10146, -0.29456, -0.00000,
	-0.20292, 0.39274, -0.20292, 0.19637, 0.19637, 0.00000, -0.39274, 0.20292, -0.29456,
	-0.20292, 0.39274, -0.09819, -0.00000, 0.09819, -0.10146, -0.29456, -0.19637, 0.10496,
	-0.09819, 0.20292, -0.68730, 0.20292, -0.09819, 0.09819, 0.10146, -0.09819, -0.00000,
	0.29456, -0.19637, 0.00000, 0.39274, -0.20292, -0.19637, 0.10146, 0.19637, -0.09819, 0.20292,
	-0.39274, 0.20292, -0.09819, -0.00000, 0.00000, 0.09819, -0.10146, -0.39274, 0.20292,
	-0.68730, 0.39274, -0.20292, 0.09819, 0.10146, 0.19637, 0.19637, 0.00000, -0.00000, -0.20292,
	0.09819, -0.20292, 0.19637, 0.09819, -0.10146, -0.09819, 0.20292, -0.68730, 0.09819,
	-0.00000, -0.39274, 0.20292, -0.29456, -0.20292, 0.39274, -0.09819, -0.00000, 0.09819,
	-0.10146, -0.29456, -0.19637, 0.00000, 0.09819, 0.10146, -0.39274, -0.00000, 0.29456,
	-0.39274, 0.20292, -0.00000, -0.20292, 0.39274, -0.09819, 0.00000, -0.09819, 0.20292,
	-0.68730, 0.20292, -0.09819, 0.09819, 0.10146, -0.09819, -0.00000, 0.29456, -0.19637,
	0.00000, 0.39274, -0.20292, -0.19637, 0.10146, 0.19637, -0.09819, 0.20292, -0.39274, 0.20292,
	-0.09819)
z <- sabl(x, start = c(1990, 1), power = 1, calendar = T)
max(abs(z$calendar - eff)) < 0.1
