# The beta, t and F distribution functions at tiny shapes and degrees of
# freedom, against closed forms: I_x(a, 1) = x^a, so pbeta(x, a, 1) is 1 to
# the last digit for a below 1e-17 (it came out above 1 at a = 1e-300, and
# NaN below the normal doubles); I_x(1, b) = 1 - (1 - x)^b = -b log(1 - x)
# for tiny b.  As df goes to 0 the t law puts half its mass beyond either
# side of every finite point, and F = (X/m) / (Y/n) goes to 0 as m does and
# beyond every point as n does; half of 5e-324 is 0 in doubles, which made
# these NaN.
rel <- function(x, y) max(abs(x / y - 1))
a <- c(1e-17, 1e-100, 1e-300, 1e-308, 1e-310, 1e-320, 4.9e-324)
all(pbeta(0.5, a, 1) == 1)
all(pbeta(0.3, a, 1) == 1)
rel(pbeta(0.5, 1, a), a * log(2)) < 1e-13
rel(pbeta(0.9, 1, 1e-300), -1e-300 * log(0.1)) < 1e-13
# a just below 2^-20: x^a = exp(a log x) to the last digits
rel(pbeta(0.3, 9e-7, 1), exp(9e-7 * log(0.3))) < 4e-16
d <- 4.9e-324
c(pt(-1, d), pt(1, d), pt(-1e300, d), pt(1e-170, d))
c(pf(2, d, 3), pf(2, 3, d), pf(0, d, 3))
# Near x = 1 with a tiny second shape the lower tail is one less a number
# near 1 (mpmath at 60 digits: 2.7112181546800146e-9 and
# 2.4896918937521904e-9); it was wrong from the seventh or eighth digit
# (small_shape_extremes.S holds it to 1e-14 now that the continued
# fraction's value less 1 is kept).
rel(pbeta(1 - 2^-40, 1.5, 1e-10), 2.7112181546800146e-9) < 1e-8
rel(pbeta(1 - 2^-40, 10, 1e-10), 2.4896918937521904e-9) < 1e-8
# The t quantile at such a df lies beyond the doubles (the lower tail at q
# is about (df / q^2)^(df / 2) / 2); it came out as -4.4e-162.
qt(0.3, 4.9e-324)
