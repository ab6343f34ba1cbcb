# The clustering routines reached by .Fortran, called with the library's own
# argument lists but counts larger than the vectors, negative and NA, and
# vectors of 0 and 1 values: each is refused with an error naming the
# routine and the argument before anything is read or written past a vector
# (before, these read and wrote past their vectors or ended the session).
# Right-size calls give known values: daisy of (0,0), (3,4), (6,8) is 5, 10, 5;
# pam of 0, 1, 10, 11 with k = 2 splits 1 1 2 2; average linkage of 0, 1, 5
# joins at 1 and (5 + 4)/2 = 4.5; k-means of 0, 1, 10, 11 from 0 and 10 has
# within sums of squares 0.5 and 0.5.
dz <- function(n, p, x, valmd = double(p), jtmd = integer(p), out = 4)
	.Fortran("daisy", as.integer(n), as.integer(p), as.double(x), as.double(valmd),
		as.integer(jtmd), "2", paste(rep("I", max(p, 0)), collapse = ""), 1:1,
		disv = double(out))$disv
dz(3, 2, c(0, 3, 6, 0, 4, 8))
dz(3, 2, c(0, 3, 6, 0))
dz(3, 2, double(0))
dz(3, 2, c(0, 3, 6, 0, 4, 8), out = 1)
dz(3, 2, 0)
dz(40000, 2, c(0, 3, 6, 0, 4, 8))
dz(-3, 2, c(0, 3, 6, 0, 4, 8))
dz(NA, 2, c(0, 3, 6, 0, 4, 8))
dz(3, 2, c(0, 3, 6, 0, 4, 8), valmd = 0)
.Fortran("daisy", 3:3, 2:2, c(0, 3, 6, 0, 4, 8), double(2), integer(2), "1", "I", 1:1,
	disv = double(4))$disv
pm <- function(n, k, x, nw = 4, kw = 2, dys = double(7))
	.Fortran("pam", as.integer(n), 1:1, as.integer(k), as.double(x), dys = dys, jdyss = 0:0,
		as.double(0), 0:0, 1:1, integer(nw), integer(nw), integer(nw), double(nw), double(nw),
		avg = double(nw), as.double(rep(NA, kw)), ttsyl = double(1), med = integer(kw),
		obj = double(2), clustering = integer(nw), clusinf = double(kw * 5),
		silinfo = double(nw * 4), isolation = integer(kw), NAOK = T, specialsok = T)$clustering
pm(4, 2, c(0, 1, 10, 11))
pm(40000, 2, c(0, 1, 10, 11))
pm(4, 2, c(0, 1, 10, 11), nw = 1)
pm(4, 2, c(0, 1, 10, 11), kw = 1)
pm(4, 2, c(0, 1, 10, 11), dys = double(1))
pm(4, NA, c(0, 1, 10, 11))
pm(-1, 2, c(0, 1, 10, 11))
pm(4, -2, c(0, 1, 10, 11))
cl <- function(n, k, ns, x, sw = 4, kw = 2)
	.Fortran("clara", as.integer(n), 1:1, as.integer(k), x = as.double(x), 5:5,
		as.integer(ns), double(sw * (sw - 1) / 2 + 1), 0:0, as.double(0), 0:0, 1:1, integer(sw),
		integer(sw), sample = integer(sw), integer(kw), medoids = integer(kw), double(kw),
		double(kw), double(kw), avdis = double(kw), maxdis = double(kw), ratdis = double(kw),
		size = integer(kw), obj = double(1), avsyl = double(kw), ttsyl = double(1),
		silinfo = double(sw * 4), jstop = 0:0, double(sw), double(sw), double(sw), integer(sw),
		integer(sw), integer(sw), integer(sw), integer(kw), integer(kw))$size
cl(4, 2, 4, c(0, 1, 10, 11))
cl(40000, 2, 4, c(0, 1, 10, 11))
cl(4, 2, 4, c(0, 1, 10, 11), sw = 1)
cl(4, 2, 4, c(0, 1, 10, 11), kw = 1)
cl(4, 2, 4, c(0, 1, 10, 11), sw = 0)
fy <- function(n, k, x, nw = 5, kw = 2)
	.Fortran("fanny", as.integer(n), 1:1, as.integer(k), as.double(x),
		double(10), jdyss = 0:0, as.double(0), 0:0, 1:1, integer(nw), integer(nw),
		integer(nw), double(nw), membership = double(nw * kw), double(nw * kw),
		avsyl = double(kw), integer(kw), double(kw), double(kw), double(nw), ttsyl = double(1),
		coeff = double(1), normalized = double(1), obj = double(2), clustering = integer(nw),
		silinfo = double(nw * 4), 1e-15)$clustering
fy(5, 2, c(0, 1, 2, 10, 11))
fy(40000, 2, c(0, 1, 2, 10, 11))
fy(5, 2, c(0, 1, 2, 10, 11), nw = 1)
fy(5, 2, c(0, 1, 2, 10, 11), kw = 0)
mo <- function(n, p, s, nw = 4)
	.Fortran("mona", as.integer(n), as.integer(p), data = s, err = 0:0, step = integer(nw),
		order = integer(nw), integer(nw), variable = integer(nw), nmissing = integer(2))$order
mo(4, 2, "00110101")
mo(4, 2, "0011")
mo(4, 2, "")
mo(40000, 2, "00110101")
mo(4, 2, "00110101", nw = 1)
mo(4, -2, "00110101")
tw <- function(n, x, nw = 3, len = 4)
	.Fortran("twins", as.integer(n), 1:1, as.double(x), double(len), double(len), jdyss = 0:0,
		as.double(0), 0:0, 1:1, 1:1, 1:1, integer(nw), order = integer(nw), height = double(nw),
		coef = double(1), merge = integer(2 * (nw - 1)))$height
tw(3, c(0, 1, 5))
tw(40000, c(0, 1, 5))
tw(3, c(0, 1, 5), nw = 2)
tw(3, c(0, 1, 5), len = 1)
tw(3, 0)
tw(-3, c(0, 1, 5))
eh <- function(n, p, x, nw = 3)
	.Fortran("tovanclusterspannel", as.integer(n), as.integer(p), as.double(x), 0.01,
		d = double(nw), double(9), double(2), double(2), prob = double(nw),
		double(3), ierr = 0:0, NAOK = T)$ierr
eh(40000, 2, c(1, 1, 1, 0, 1, 0, 0, 0, 1))
eh(3, 2, c(1, 1, 1, 0, 1, 0, 0, 0, 1), nw = 1)
eh(3, 2, c(1, 1, 1, 0, 1, 0))
eh(3, NA, c(1, 1, 1, 0, 1, 0, 0, 0, 1))
km <- function(x, m, n, centers, k, mw = 4, kw = 2)
	.Fortran("kmns", as.double(x), as.integer(m), as.integer(n), centers = as.double(centers),
		as.integer(k), cluster = integer(mw), integer(mw), size = integer(kw), double(kw),
		double(kw), integer(kw), double(mw), integer(kw), integer(kw), 10:10,
		withinss = double(kw), ifault = 0:0, NAOK = T)$withinss
km(c(0, 1, 10, 11), 4, 1, c(0, 10), 2)
km(c(0, 1, 10, 11), 40000, 1, c(0, 10), 2)
km(c(0, 1, 10, 11), 4, 1, c(0, 10), 2, mw = 1)
km(c(0, 1, 10, 11), 4, 1, c(0, 10), 2, kw = 1)
km(c(0, 1, 10, 11), 4, 1, 0, 2)
km(c(0, 1, 10, 11), 4, -1, c(0, 10), 2)
km(c(0, 1, 10, 11), 4, 1, c(0, 10), NA)
