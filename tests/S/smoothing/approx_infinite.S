# approx at infinite abscissae: outside the data at either end, so rule 1
# gives NA, rule 2 the end value and rule 3 the end segment's line (here
# slopes 1 on the left and 3 on the right; a flat end stays flat).
x <- c(1, 2, 3)
y <- c(1, 2, 5)
approx(x, y, xout = c(Inf, -Inf, NA, 2.5))$y
approx(x, y, xout = c(Inf, -Inf, 0, 4), rule = 2)$y
approx(x, y, xout = c(Inf, -Inf, 0, 4), rule = 3)$y
approx(x, c(1, 2, 2), xout = c(Inf, -Inf), rule = 3)$y
approx(x, y, xout = c(-Inf, 1.5, Inf), method = "constant", rule = 2)$y
