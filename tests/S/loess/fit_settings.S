# loess.fit refuses settings it cannot use in its own words: a span or cell
# that is not one positive number, parametric or drop.square columns that x
# lacks or names twice, a surface or statistics that names no fit. Each once
# reached the compiled routine and came back as its argument numbers ("Missing
# values in argument 7"), as its counts ("-5 variables are nonparametric") or
# as a mode of its own ("unknown surface/statistics mode \"2/none\"").
x <- c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5.0, 9.9, 7.3, 0.6, 3.8, 2.2, 6.6, 1.1, 5.7, 4.9, 8.8, 7.7, 0.9, 9.1)
y <- c(2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2, 2.5, 1.0, 4.1, 0.8, 3.3, 3.0, 5.6, 4.9, 0.1, 6.0)
f <- factor(c("lo", "hi", "lo", "mid", "hi", "lo"))
m0 <- matrix(numeric(0), 0, 0)
loess.fit(x, y, span = m0)
loess.fit(x, y, span = NA)
loess.fit(x, y, span = -Inf)
loess.fit(x, y, span = "0.5")
loess.fit(x, y, cell = m0)
loess.fit(x, y, cell = 0)
loess.fit(x, y, parametric = f)
loess.fit(x, y, parametric = 2)
loess.fit(x, y, drop.square = c(1, 1))
loess.fit(x, y, drop.square = 0.5)
loess.fit(x, y, surface = f)
loess.fit(x, y, surface = "interp")
loess.fit(x, y, statistics = NULL)
# the columns named are used, and a local fit reproduces a plane exactly
x2 <- cbind(x, y)
z2 <- 3 + 2 * x - 5 * y
a <- loess.fit(x2, z2, span = 0.9, parametric = 2, drop.square = 2, surface = "direct", statistics = "none")
c(length(a$fitted), max(abs(a$residuals)) < 1e-9)
