# Rounding, logarithms, the hyperbolic functions and their inverses, gamma,
# %%, cummin, median, mean and grouped sums where plain formulas slip.
# Expected values: closed forms, and mpmath at 40 digits rounded to the
# nearest double (make_math_edges.py beside this file); "near" means within
# 2^-52 of the expected value relatively (one to two units in the last
# place), gamma is allowed four times that.
p <- function(x) cat(sprintf("%.17g", x), "\n")
near <- function(got, want) abs(got - want) <= 2^-52 * abs(want)
# round: a value just off a half goes to the nearer whole number
p(round(c(0.49999999999999994, -0.49999999999999994, 0.50000000000000011, -0.50000000000000011)))
p(round(c(0.5, 1.5, 2.5, -2.5, 1250), c(0)))
p(round(c(1250, 1350, 49.999999999999993), -2))
# digits far out of range: everything rounds to 0, or nothing changes
p(c(round(1.234, -1e300), round(-1.234, -Inf), round(1.234, 1e300), round(Inf, -Inf), round(-Inf, -2)))
# log2 and log(x, 2) are exact at every power of two
sum(log2(2^(-1074:1023)) != -1074:1023)
sum(log(2^(1:1000), 2) != 1:1000)
p(log2(c(3, 1, 0.5)))
z <- log2(-8+0i)
p(c(Re(z), Im(z)))
# %% with a quotient beyond 2^53 is the exact remainder (10^20 = 2 mod 7;
# Python's % agrees), in the vector routine, the quick call and compiled code
p(c(1e20, -1e20, 1e20, 1e300, 2^60, 5.5, -7.5) %% c(7, 7, -7, 7, 3, 2, 2))
f <- function(a, b) a %% b
p(c(1e20 %% 7, f(1e20, 7)))
# inverse hyperbolic functions
x <- c(1 + 2^-40, 1.0000001, 2, 1e300)
near(acosh(x), c(1.3486991523485068e-06, 0.0004472135919037347, 1.3169578969248168, 691.4686750787737))
x <- c(0.25080550252461437, 0.24572647236146092, -1e-300)
near(asinh(x), c(0.2482478396605746, 0.24331845612385447, -1e-300))
x <- c(0.24352304914593698, 0.4110024408072233, -0.9999999999)
near(atanh(x), c(0.24851586707361092, 0.43681682101776537, -11.859499013855018))
# sinh and cosh are finite up to about 710.48
near(sinh(c(710, -710.4)), c(1.1169973830808555e+308, -1.6663642832806496e+308))
near(cosh(c(710.4, -709.9)), c(1.6663642832806496e+308, 1.010701028059782e+308))
p(c(sinh(711), sinh(-711), cosh(711)))
# gamma keeps its digits at large and at negative arguments
x <- c(171.5, -170.5, 1e-300, 1e-10, -0.5, 3.7)
abs(gamma(x) - c(9.4833675668248e+307, -3.3127395215386074e-308, 9.999999999999999e+299,
	9999999999.422785, -3.544907701811032, 4.170651783796604)) <= 4 * 2^-52 * abs(gamma(x))
# cummin: the mirror of cummax, in each mode
cummin(c(3, 1, NaN, 2))
cummin(c(a = 3L, b = 5L, c = 1L))
cummin(as.integer(-Inf))
cummin(c(TRUE, FALSE, NA))
cummin(character(0))
cummin(NULL)
cummin("a")
cummin(1i)
Math.money <- function(x, ...) { cat("Math:", .Generic, "\n"); NextMethod() }
unclass(cummin(structure(c(3, 1, 2), class = "money")))
# the median of two huge values
p(median(c(1e308, 1.5e308)))
p(median(c(-1.7e308, -1.5e308, 0)))
p(median(c(-1.7e308, -1.5e308)))
median(as.single(c(3e38, 3e38)))
# the mean of huge values, plain and trimmed, whose running sum overflows
p(c(mean(c(1e308, 1e308)), mean(c(-1e308, -1.5e308, NA), na.rm = T), mean(c(1e308, 1e308, -Inf)),
	mean(c(1e308, 1e308, 1e308, 0), trim = 0.25), mean(c(Inf, -Inf))))
# grouped summaries skip elements whose group is NA
igroupSums(c(3, 1, 2, 5), c(1, NA, 1, 2))
igroupMeans(c(3, 1, 2, 5), c(NA, NA, 1, 1))
igroupMaxs(c(3, 1), c(NA, NA))
