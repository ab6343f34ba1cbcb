x <- c(1.5, 2, 3.1, 4, 5.2, 6, 7.3, 8, 9.1, 10)
y <- c(2.1, 3.9, NA, 8.2, 9.8, 12.1, 14.2, NA, 18.1, 20.3)
lsfit(x, y)$coef
smooth.spline(x, y)$df
lowess(x, y)$y
l1fit(x, y)$coef
ltsreg(x, y)$coef
median(y)
spline(x, y)$y[1:3]
approx(x, y, xout = 3)$y
cor(x, y)
density(y)$y[1:2]
stem(y)
mean(c(y, Inf))
