# The degrees of freedom of an s() term lie between 1 (the straight line)
# and the number of distinct values; outside they were met silently by the
# nearest the smoother could reach (df = 30 on ten values gave 7.9).
d <- data.frame(y = c(1.2, 2.3, 3.1, 4.8, 5.2, 6.1, 7.7, 8.2, 7, 6), x = 1:10)
gam(y ~ s(x, df = 30), data = d)
gam(y ~ s(x, df = 0.5), data = d)
# df = 1 is the straight line: least squares gives 1.4533333 + 0.6739394 x
# (NumPy polyfit); its nonlinear part is nil
g <- gam(y ~ s(x, df = 1), data = d)
round(g$coefficients, 7)
g$nl.df < 1e-5
