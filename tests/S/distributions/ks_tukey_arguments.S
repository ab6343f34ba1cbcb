# Mistyped arguments to the exact law of the Kolmogorov-Smirnov statistic
# and the quantiles of the studentised range are reported against the call
# typed.
pks("a", 5)
pks(sum, 5)
pks(data.frame(a = c(0.2, 0.5)), 5)
pks(c(0.2, 0.5), "10")
qtukey(sum, 3, 10)
qtukey(list(0.5, "b"), 3, 10)
qtukey(0.95, "a", 10)
qtukey(0.95, NULL, 10)
qtukey(0.95, Inf, 10)
qtukey(0.95, 3, quote(df))
pks.upper(sum, 5)
pks.upper(c(0.2, 0.5), "10")
pks2(list(0.2, "b"), 3, 4)
pks2(c(0.2, 0.5), "a", 4)
psmirnov(1+2i)
psmirnov(y ~ x)
