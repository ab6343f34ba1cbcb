# Small tails keep their relative accuracy (reference values from mpmath,
# tests/engine/stats/distributions/make_tail_table.py).
rel <- function(x, y) max(abs(x / y - 1))
rel(pt(c(-10, -15), 47), c(1.6013188237858437885e-13, 7.6531791480726827596e-20)) < 1e-12
rel(pt(-30, 30), 3.1258958153044439765e-24) < 1e-12
rel(pt(-1e10, 0.1), 4.1738031371732171912e-2) < 1e-12
rel(pt(-10, 10001), 9.8161567307099124948e-24) < 1e-12
rel(ppois(0, 100), 3.720075976020835963e-44) < 1e-12
rel(pgamma(994000, 1e6), 9.1789002623020234219e-10) < 1e-12
rel(pgamma(1006000, 1e6, lower.tail = F), 1.0597397352843813168e-9) < 1e-12
rel(pcauchy(-1e10), 3.1830988618379067154e-11) < 1e-12
rel(pexp(1e-12), 9.9999999999949997989e-13) < 1e-12
