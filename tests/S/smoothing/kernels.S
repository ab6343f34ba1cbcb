# Kernel regression and density, the binned bandwidth criteria.
g <- seq(-2.9995, 2.9995, by = 0.001)
for(k in c("box", "triangle", "parzen", "normal"))
	print(round(sum(kdensity(as.double(0), k, 1, g)$y) * 0.001, 6))
# an observation exactly h/2 away counts for the box kernel, a hair further not
ksmooth(as.double(c(0, 1)), as.double(c(2, 4)), "box", 1, x.points = 0.5)$y
ksmooth(as.double(c(0, 1.0000001)), as.double(c(2, 4)), "box", 1, x.points = 0.5)$y
# the triangle kernel gives weight 0 at exactly c h
kdensity(as.double(0.8535534143447876), "triangle", 1, as.double(0))$y
# no observation within the support: NA
ksmooth(as.double(c(0, 1)), as.double(c(2, 4)), "parzen", 1, x.points = as.double(c(3, 0)))$y
# codes outside 1..3 are the normal kernel; at the centre the kernels take
# their centre values
for(code in c(4, 0, -1))
	print(.Fortran("ksmoden8", as.double(0), 1:1, as.double(0), d = double(1), 1:1,
		as.integer(code), as.double(1))$d)
.Fortran("ksmoden8", as.double(0), 1:1, as.double(0), d = double(1), 1:1, 3:3, as.double(2))$d
x <- c(0.31, 2.2, 1.05, 4.7, 3.3, 2.25, 0.9, 4.1, 1.7, 3.95, 2.8, 0.05)
b <- bw.bins(x, 150)
b$d
b$cnt[b$cnt > 0]
sum(b$cnt) == 12 * 11/2
h <- c(0.4, 1, 2.5)
signif(bw.criterion(b, h, "ucv"), 7)
signif(bw.criterion(b, h, "bcv"), 7)
signif(bw.criterion(b, h, "phi4"), 7)
signif(bw.criterion(b, h, "phi6"), 7)
# values -d/2 and d/2 share bin 0; a lag of nb goes to the last cell
z <- bw.bins(c(-1, 1, -0.0099, 0.0099), 101)$cnt
c(z[1], z[51], z[101], sum(z))
bw.bins(as.double(c(0.1, 1)), 1)$cnt
# so small a bandwidth that only lag 0 enters: no pair at lag 0 here
bw.criterion(b, 1e-4, "ucv") * 2 * 12 * 2.5e-5 * sqrt(pi)
