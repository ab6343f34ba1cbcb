# Multivariate routines called through .C with vectors shorter than their
# sizes say, and sizes that are huge, negative or NA: each is refused before
# anything is read or written.
x <- as.double(c(0, 1, 1, 0, 0.5))
y <- as.double(c(0, 0, 1, 1, 0.5))
.C("dchull_", x, y, 100000:100000, double(5), integer(5), integer(5), hull = integer(5), 0:0, 1e-8, nh = integer(1), collinear = integer(1))
.C("dchull_", x, y, 5:5, double(5), integer(5), integer(5), hull = integer(1), 0:0, 1e-8, nh = integer(1), collinear = integer(1))
.C("dchpeel_", x, y, 5:5, 5:5, layer = integer(5), order = integer(5), count = integer(1), nlayer = integer(1), integer(5), double(5), integer(5), integer(5), integer(5), 1e-8)
.C("dchpeel_", x[1:2], y, 5:5, 5:5, layer = integer(5), order = integer(5), count = integer(6), nlayer = integer(1), integer(5), double(5), integer(5), integer(5), integer(5), 1e-8)
L <- as.double(c(0.8, 0.7, 0.2, 0.1, 0.2, 0.3, 0.9, 0.8))
.C("S_orthomax", 4:4, 100000:100000, loadings = L, as.double(1), 1e-6, 0:0, 500:500)
.C("S_crawFerg", 4:4, 2:2, loadings = L, Phi = as.double(c(1, 0, 0, 1)), Tmat = double(1), as.double(0), 1e-6, 0:0, sweeps = 500:500)
.C("falg", A = double(4), as.double(c(10, 10)), B = as.double(c(1, 0, 0, 1)), as.double(1e-10), as.double(1e-10), 1:1, 2:2, 2:2, 30:30, integer(1))
.C("S_factor_mle", double(3), 3:3, 1:1, psi = double(3), values = double(3), vectors = double(1), integer(3), double(9), criterion = double(1), double(6), 1:1, c(100:100, 10:10, 4:4), as.double(c(0, 0.001, 1e-14, 1e-16)))
.Fortran("fmin1d", ctl = as.double(c(0, 1, 0.5)), status = 0:0)
.Fortran("root1d", ctl = as.double(c(0, 1)), status = 0:0)
# right sizes: the hull of the unit square with its centre is its four
# corners, counter-clockwise from the lowest point
z <- .C("dchull_", x, y, 5:5, double(5), integer(5), integer(5), hull = integer(5), 0:0, 1e-8, nh = integer(1), collinear = integer(1))
sort(z$hull[seq(length = z$nh)])

# the equal-correlation model with vectors shorter than p and k say
.C("ecm", as.double(c(1, 0, 0, 1)), 2L, 100000L, c(5L, 5L), 5L, 1e-8, as.double(c(1, 0, 0, 1)), double(4), double(1), double(4), double(4), integer(1), double(1), integer(1))
# the proportional model of k covariance matrices: a dimension far beyond them
.C("pcm", double(4), 100000:100000, 1:1, 10:10, iterations = 10:10, 1e-6, inverse = double(4), scales = double(1), logdet = double(1), Sigma = double(4), double(4), rank = integer(1), loglik = double(1), status = 1:1)
# right sizes: with one group the fitted Sigma is that group's matrix
.C("pcm", as.double(c(2, 0, 0, 3)), 2:2, 1:1, 10:10, iterations = 10:10, 1e-6, inverse = as.double(c(1, 0, 0, 1)), scales = double(1), logdet = double(1), Sigma = double(4), double(4), rank = integer(1), loglik = double(1), status = 1:1)$Sigma
