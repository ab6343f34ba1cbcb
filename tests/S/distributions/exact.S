dwilcox(3:8, 2, 2)
pwilcox(c(2, 3, 5, 7, 8), 2, 2)
dwilcox(c(0, 10), 3, 0)
psignrank(0:6, 3)
dsignrank(0:6, 3)
psignrank(c(-1, 0, 5), 0)
pks(c(0.2, 0.5), 5)
pks.upper(0.5, 5)
pks2(0.5, 4, 4)
psmirnov(c(0.5, 1, 1.5))
all(abs(psmirnov(c(0.5, 1, 1.5)) - c(0.9639452, 0.2699997, 0.0222180)) < 3e-6)
w <- shapiro.test(c(1, 2, 4))
abs(w$statistic - 27/28) < 1e-6
w$p.value
q <- qtukey(c(0.95, 0.99, 0.9), c(3, 5, 2), c(10, 20, 5))
abs(q - c(3.876777, 5.293253, 2.849709)) < 1e-4
# the tails: two means are sqrt(2) |t|, so sqrt(2) qt((1 + p)/2, df) (SciPy)
q <- qtukey(c(0.995, 1 - 1e-8, 1e-8, 0.3), 2, c(1, 1, 4, Inf))
abs(q/c(180.05956081375095, 90031632.16287522, 1.8856180755625808e-08, 0.5449254294535089) - 1) < 1e-7
abs(qtukey(c(1e-8, 0.999), 3, c(10, 2))/c(0.00019046256199318318, 60.41777661374321) - 1) < 1e-7
fisher.test(matrix(c(3, 0, 0, 3), 2))$p.value
fisher.test(matrix(c(3, 1, 1, 3), 2))$p.value
shapiro.test(1:2)
fisher.test(matrix(1:3))
dwilcox(1, 50, 2)
