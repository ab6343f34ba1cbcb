# Tracing a model without derivatives: the tracer's gradient is a vector
# of length 0.  The least-squares slope through the origin is sum(xy)/sum(x^2).
d <- list(x = 1:5, y = c(2.1, 3.9, 6.2, 8.1, 9.8))
a <- sum(d$x * d$y) / sum(d$x^2)
tr <- function(info, theta, grad, scale, flags, fv) assign("glen", c(glen, length(grad)), frame = 0)
assign("glen", integer(0), frame = 0)
z <- ms(~ (y - a*x)^2, d, start = list(a = 1), trace = "tr")
abs(z$parameters - a) < 1e-6
length(glen) > 0 && all(glen == 0)
