# The Adams integrator called through .Fortran with vectors shorter than
# its number of equations says: each is refused before anything is read
# or written.
.Fortran("ivpab", 100000L, t = as.double(0), y = as.double(1), rtol = 1e-10, atol = 1e-12, flag = 5000L, rwork = c(2^-52, (2 - 2^-52) * 2^1023, double(113)), iwork = integer(16), tout = as.double(1), yexch = double(1))
.Fortran("ivpab", 1L, t = as.double(0), y = as.double(1), rtol = 1e-10, atol = 1e-12, flag = 5000L, rwork = c(2^-52, (2 - 2^-52) * 2^1023), iwork = integer(16), tout = as.double(1), yexch = double(1))
.Fortran("ivpab", 1L, t = as.double(0), y = as.double(1), rtol = 1e-10, atol = 1e-12, flag = 5000L, rwork = c(2^-52, (2 - 2^-52) * 2^1023, double(113)), iwork = integer(1), tout = as.double(1), yexch = double(1))
# right sizes: the first request asks for the derivative at the start,
# (t, y) = (0, 1)
z <- .Fortran("ivpab", 1L, t = as.double(0), y = as.double(1), rtol = 1e-10, atol = 1e-12, flag = 5000L, rwork = c(2^-52, (2 - 2^-52) * 2^1023, double(113)), iwork = integer(16), tout = as.double(1), yexch = double(1))
c(z$flag, z$tout, z$yexch)
# Non-negative least squares and the quadrature pieces called through
# .Fortran with vectors shorter than their sizes say: each is refused
# before anything is read or written.
.Fortran("nnls", 100000:100000, 2:2, A = double(4), 100000:100000, b = double(2), W = double(4), 100000:100000, double(2), x = double(2), double(2), w = double(6), 6:6, integer(2), integer(2), tol = c(0, 1e-12), info = integer(1))
.Fortran("qgk15", double(1), out = c(0., 0., 1.))
.Fortran("quad1f", ctl = 10., status = 0:0, last = 0:0, result = 0., abserr = 0., alist = double(10), blist = double(10), rlist = double(10), elist = double(10), iord = integer(10), iroff = integer(2))
# right sizes: with A = I the solution is b with its negative part set to 0
.Fortran("nnls", 2:2, 2:2, A = c(1., 0., 0., 1.), 2:2, b = c(1., -1.), W = double(4), 2:2, double(2), x = double(2), double(2), w = double(6), 6:6, integer(2), integer(2), tol = c(0, 1e-12), info = integer(1))$x
