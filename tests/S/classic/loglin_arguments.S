# loglin given margins it cannot fit: a dimension the table lacks, NA, a
# fraction, none at all, a string, a million numbers (once a quadratic
# loop of many seconds before the routine refused them), more margins than
# the fitting reads; and a bad iter or eps.  Each is refused naming margin,
# iter or eps, where the routine once answered "Error: logli1: Margin
# specification bad", "Error: jstkgt: must allocate >0 items" or
# "Missing values in argument 4".
t <- matrix(c(10, 20, 30, 40), 2)
loglin(t, list(3))
loglin(t, list(NA))
loglin(t, list(1.5))
loglin(t, list())
loglin(t, NULL)
loglin(t, "a")
loglin(t, seq(0.5, by = 1, length = 1000000))
loglin(t, rep(1, 100000))
loglin(t, list(1, 2), iter = 0)
loglin(t, list(1, 2), eps = NA)
# independence of the two ways: the likelihood-ratio statistic
# 2 sum t log(t / (row sum x column sum / total)), 0.80434864 by hand
loglin(t, list(1, 2))$lrt
loglin(t, c(1, 2))$lrt
