# The gamma distribution function of small shapes: the upper tail and the
# logarithm of the lower one are small numbers that 1 - P, or a sum near 1,
# would leave with few correct digits (mpmath at 60 digits).
rel <- function(x, y) max(abs(x / y - 1))
a <- c(1e-10, 1e-10, 1e-10, 0.001, 0.05, 0.1, 0.09)
x <- c(5, 0.5, 1e-5, 0.5, 1.02, 0.3, 2)
rel(pgamma(x, a, log.p = T), c(-1.1482955915437464e-13, -5.5977359482116614e-11, -1.0935719800125942e-9,
	-0.00056022355238477665, -0.011215673171832964, -0.096116716264393359, -0.0050470781381569341)) < 1e-13
rel(pgamma(x, a, lower.tail = F), c(1.1482955915436804e-13, 5.5977359480549881e-11, 1.0935719794146443e-9,
	0.00056006665647074989, 0.011153011990713992, 0.091642010269965725, 0.005034363039649799)) < 1e-13
