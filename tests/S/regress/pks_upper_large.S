signif(pks.upper(c(0.03, 0.1), 1500), 6)
pks.upper(0.5, 2^31)
pks.upper(0.5, 2^40)
pks.upper(0.5, 5)
