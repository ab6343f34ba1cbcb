# Values near the largest double: the smooth is formed in units of a power
# of two and multiplied back, so it is the smooth of the same data in
# ordinary units (within rounding: the smallest values become subnormal in
# those units); an infinite value is an error.
x <- (1:30) / 3
y <- sin(x)
xb <- c(x[-30], 1e308)
r <- supsmu(xb, y)$y
all(abs(r) < 2) && max(abs(r - supsmu(xb / 2^1000, y)$y)) < 1e-12
yb <- c(y[-30], 1e308)
b <- supsmu(x, yb / 2^1000)$y
max(abs(supsmu(x, yb)$y / 2^1000 - b)) < 1e-12 * max(abs(b))
supsmu(x, c(y[-30], Inf))
