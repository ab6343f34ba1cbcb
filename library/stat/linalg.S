# Bessel functions of real or complex x and real order nu over the internal
# routine S_internal_amos_bessel; its fourth argument picks the kind by its
# first letter and the third asks for the exponentially scaled values.  The
# bodies are in braces because their call images are not their formals.

besselI <- function(x, nu, expon.scaled = F) { .Internal(besselI(x, nu, expon.scaled, "I"), "S_internal_amos_bessel", T, 0) }
besselJ <- function(x, nu) { .Internal(besselJ(x, nu, F, "J"), "S_internal_amos_bessel", T, 0) }
besselK <- function(x, nu, expon.scaled = F) { .Internal(besselK(x, nu, expon.scaled, "K"), "S_internal_amos_bessel", T, 0) }
besselY <- function(x, nu) { .Internal(besselY(x, nu, F, "Y"), "S_internal_amos_bessel", T, 0) }
