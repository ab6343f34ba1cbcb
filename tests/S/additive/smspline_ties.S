# Tied x: the criteria minimised and reported are those of the data.
set.seed(3)
x <- round(runif(200, 20, 80))
y <- 100 + 0.8*x + rnorm(200, sd = 8)
gcv <- function(s) {
	rss <- sum((y - s$y[match(x, s$x)])^2)
	(rss / 200) / (1 - s$df / 200)^2
}
s <- smooth.spline(x, y)
abs(s$crit - gcv(s)) < 1e-10 * s$crit
grid <- double(0)
for(df in c(2.5, 3, 4, 6, 10, 20, 53.9)) grid <- c(grid, gcv(smooth.spline(x, y, df = df)))
s$crit <= min(grid)
s$df < 2.5
# ordinary cross-validation against leaving each observation out in turn
# (every x value is taken three times, so the others keep the same knots)
x <- rep(1:25, 3)
y <- sin(x / 4) + rnorm(75, sd = 0.3)
s <- smooth.spline(x, y, cv = T)
press <- 0
for(i in 1:75) {
	f <- smooth.spline(x[-i], y[-i], spar = s$spar)
	press <- press + (y[i] - f$y[x[i]])^2
}
abs(s$crit - press / 75) < 1e-8 * s$crit
