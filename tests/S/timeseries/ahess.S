# Information matrix of multiplicative ARMA coefficients (ahess_).
near <- function(a, b, tol = 1e-10) max(abs(a - b)) < tol
ah <- function(coef, orders, period = 1) {
  np <- length(coef); nmax <- max(orders)
  .Fortran("ahess", as.double(coef), as.integer(np), as.integer(orders), as.integer(period),
    mod = double(np), ang = double(np), amp = double(np), phase = double(np),
    hess = double(np * np), double(max(2 * nmax + 2, 2 * nmax^2)), integer(2 * nmax), ier = integer(1))
}
# AR(1): 1/(1 - phi^2); the zero phi (angle 0 or 180), amplitude 1, phase 0
r <- ah(0.6, c(1, 0, 0, 0))
c(r$ier, near(r$hess, 1 / (1 - 0.36)), r$mod, r$ang, r$amp, r$phase)
r <- ah(-0.5, c(1, 0, 0, 0))
c(r$ier, near(r$hess, 1 / (1 - 0.25)), r$mod, r$ang)
# components 1 and 3 of order 1: the cross entry -1/(1 - phi theta)
r <- ah(c(0.6, 0.3), c(1, 0, 1, 0))
c(r$ier, near(r$hess, c(1 / 0.64, -1 / 0.82, -1 / 0.82, 1 / 0.91)))
# AR(2) [0.5, 0.3]: the Toeplitz matrix of the autocovariances (statsmodels arma_acovf)
r <- ah(c(0.5, 0.3), c(2, 0, 0, 0))
c(r$ier, near(r$hess, c(2.243589743589744, 1.6025641025641029, 1.6025641025641029, 2.243589743589744)), near(sort(r$mod), c(0.3520797289396148, 0.8520797289396147)))
# AR(2) [1.0, -0.5]: the Toeplitz matrix of the autocovariances (statsmodels arma_acovf)
r <- ah(c(1.0, -0.5), c(2, 0, 0, 0))
c(r$ier, near(r$hess, c(2.4000000000000004, 1.6, 1.6, 2.4000000000000004)), near(sort(r$mod), c(0.7071067811865474, 0.7071067811865474)))
# AR(2) [0.2, -0.8]: the Toeplitz matrix of the autocovariances (statsmodels arma_acovf)
r <- ah(c(0.2, -0.8), c(2, 0, 0, 0))
c(r$ier, near(r$hess, c(2.812500000000001, 0.31250000000000017, 0.31250000000000017, 2.812500000000001)), near(sort(r$mod), c(0.894427190999916, 0.894427190999916)))
r <- ah(c(1, -0.5), c(2, 0, 0, 0))
c(r$amp[1] == r$amp[2], r$phase[1] == -r$phase[2], r$ang[1] == -r$ang[2])
# AR(3) with one real zero and a complex pair
r <- ah(c(0.5, -0.4, 0.3), c(3, 0, 0, 0))
c(r$ier, near(r$hess, c(1.3314967860422404, 0.43617998163452704, -0.18365472910927452, 0.43617998163452704, 1.3314967860422404, 0.43617998163452704, -0.18365472910927452, 0.43617998163452704, 1.3314967860422404)))
# AR(1) times seasonal AR(1) at period 4 (components 1 and 2): the cross entry is
# the covariance of the two auxiliary processes at lag s - 1,
# phi^3 / (1 - phi^4 Phi)
r <- ah(c(0.6, 0.5), c(1, 1, 0, 0), 4)
c(r$ier, near(r$hess, c(1 / 0.64, 0.6^3 / (1 - 0.6^4 * 0.5), 0.6^3 / (1 - 0.6^4 * 0.5), 1 / 0.75)))
# the same with a seasonal MA (components 1 and 4): the sign turns
r <- ah(c(0.6, 0.5), c(1, 0, 0, 1), 4)
c(r$ier, near(r$hess[2], -0.6^3 / (1 - 0.6^4 * 0.5)))
# a zero last coefficient puts a zero at the origin that finds no partner
ah(c(0.5, 0), c(2, 0, 0, 0))$ier
# invpoly_ and polarc_
.Fortran("invpoly", 0.5, as.integer(1), psi = double(3), as.integer(3))$psi
.Fortran("invpoly", c(0.5, 0.2), as.integer(2), psi = double(4), as.integer(4))$psi
r <- .Fortran("polarc", x = as.double(c(0, 0, -2, 3, 1, -1, -1)), y = as.double(c(2, -1, 0, 0, 1, 1, -1)), as.integer(7), as.integer(1))
r$x[1:4]; r$y[1:4]
c(near(r$x[5:7], sqrt(2)), near(r$y[5:7], c(45, 135, -135)))
