# exp at and beyond its limits, with missing values, in short vectors and in
# long ones (taken in blocks).  Expected values: mpmath's exp rounded to the
# nearest double (subnormal results below the lower limit, down to 5e-324 at
# -745), Inf above the upper limit.
v <- c(-709.7827128933839, 709.7827128933839, -710, 710, 0, 1, -1, 700.5, -745, 1e-300, 2.5, -709.78)
ev <- c(5.56268464626877e-309, 1.7976931348620688e+308, 4.47628622567513e-309, Inf, 1, 2.718281828459045,
	0.36787944117144233, 1.6721859620674984e+304, 5e-324, 1, 12.182493960703473, 5.577796105262746e-309)
identical(exp(v), ev)
m <- c(NA, NaN, -Inf, Inf, 1)
identical(exp(m), c(NA, NaN, 0, Inf, 2.718281828459045))
x <- c(rep(0.5, 2000), v, m, rep(-0.25, 3000))
ex <- c(rep(1.6487212707001282, 2000), ev, NA, NaN, 0, Inf, 2.718281828459045, rep(0.7788007830714049, 3000))
identical(exp(x), ex)
identical(exp(x), ex)
y <- x
y[2] <- 1
ey <- exp(y)
identical(ey[2], 2.718281828459045)
identical(ey[-2], ex[-2])
identical(exp(x), ex)
identical(exp(rep(v, 100)), rep(ev, 100))
