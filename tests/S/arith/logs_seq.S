log10(c(1000, 1, 1e-5, 0))
log(1000, 10) == 3
log10(1e22) == 22
log10(-1)
seq(5)
seq(0)
seq(c(7, 8, 9))
seq(2, 6)
seq(1, 2, by = 0.5)
seq(10, 1, length.out = 4)
