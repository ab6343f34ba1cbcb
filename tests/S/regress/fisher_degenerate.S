fisher.test(matrix(0, 2, 2))
fisher.test(matrix("a", 2, 2))
fisher.test(matrix(c(2, 0, 0, 2), 2))$p.value
fisher.test(matrix(c(0, 0, 0, 5), 2))$p.value
