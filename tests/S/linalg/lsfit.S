x <- 1:5
y <- c(1, 3, 2, 5, 4)
f <- lsfit(x, y)
f[["coef"]]
f[["residuals"]]
f[["qr"]][["rank"]]
x2 <- c(x, 2 * x)
dim(x2) <- c(5, 2)
lsfit(x2, y)[["coef"]]
lsfit(x2, y, intercept = F)[["qr"]][["pivot"]]
lsfit(1:4, y)
lsfit(1:3, c(1, 2, NA))
