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
