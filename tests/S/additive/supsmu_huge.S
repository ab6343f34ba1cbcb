# Values whose sums overflow or are infinite: errors of supsmu.
x <- (1:30) / 3
y <- sin(x)
supsmu(c(x[-30], 1e308), y)
supsmu(x, c(y[-30], 1e308))
supsmu(x, c(y[-30], Inf))
