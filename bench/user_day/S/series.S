x <- as.double(c(1.2, 3.4, 2.2, 5.1, 4.0, 6.3, 5.5, 7.9, 6.1, 8.8, 7.2, 9.9))
n <- length(x); m <- mean(x); a <- double(4)
for(k in 0:3) a[k + 1] <- sum((x[1:(n - k)] - m) * (x[(1 + k):n] - m)) / sum((x - m)^2)
a
Re(fft(x))[1:4]
Im(fft(x))[1:4]
.Fortran("cvm8", x, rep(1/3, 3), length(x), 3L, 2L, 0L, y = double(12))$y
