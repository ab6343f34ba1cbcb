# Each plotting-position parameter a against NumPy's quantile methods of
# the same positions (i - a)/(n + 1 - 2a), held at the ends (rule 2):
# linear (a = 1), weibull (0), hazen (1/2), median_unbiased (1/3) and
# normal_unbiased (3/8).  Values written by numpy.quantile.
x <- c(7, 1, 3, 10, 2, 8, 4.5, 4.5, -3)
p <- c(0, 0.05, 0.1, 0.25, 0.5, 0.61, 0.77, 0.9, 0.95, 1)
all(abs(quantile(x, p, a = 1) - c(-3.0, -1.4, 0.20000000000000018, 2.0, 4.5, 4.5, 7.16, 8.4, 9.2, 10.0)) <= 1e-14 * 10)  # linear
all(abs(quantile(x, p, a = 0) - c(-3.0, -3.0, -3.0, 1.5, 4.5, 4.750000000000002, 7.699999999999999, 10.0, 10.0, 10.0)) <= 1e-14 * 10)  # weibull
all(abs(quantile(x, p, a = 0.5) - c(-3.0, -3.0, -1.4000000000000004, 1.75, 4.5, 4.5, 7.43, 9.2, 10.0, 10.0)) <= 1e-14 * 10)  # hazen
all(abs(quantile(x, p, a = 1/3) - c(-3.0, -3.0, -1.9333333333333336, 1.6666666666666665, 4.5, 4.566666666666668, 7.52, 9.466666666666665, 10.0, 10.0)) <= 1e-14 * 10)  # median_unbiased
all(abs(quantile(x, p, a = 3/8) - c(-3.0, -3.0, -1.7999999999999998, 1.6875, 4.5, 4.54375, 7.4975, 9.399999999999999, 10.0, 10.0)) <= 1e-14 * 10)  # normal_unbiased
# beyond the positions of a = 0 (1/10 .. 9/10): NA (rule 1), the end
# lines through the two outer points (rule 3): -3 - 0.05 * 40, 10 + 0.05 * 20
as.vector(quantile(x, c(0.05, 0.95), a = 0, rule = 1))
abs(as.vector(quantile(x, c(0.05, 0.95), a = 0, rule = 3)) - c(-5, 11)) < 1e-13
