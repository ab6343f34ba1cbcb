# Real and imaginary parts, modulus, argument and conjugate, keeping names
# and dim.  Expected values: closed forms (the argument of 3+4i is
# atan2(4, 3) = 0.92729521800161219, of -1-0i pi).
p <- function(x) cat(sprintf("%.17g", x), "\n")
z <- c(a = 3+4i, b = -1-0i, c = NA, d = 0i)
Re(z)
Im(z)
Mod(z)
p(Arg(z))
Conj(z)
m <- matrix(c(3+4i, 2, 3i, -4), 2)
Mod(m)
Re(1:3)
Im(2.5)
Conj(1:2)
Mod(complex(0))
