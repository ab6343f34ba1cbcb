options(digits = 15)
z <- scan("xy.txt", what = list(x = 0, y = 0))
lo <- lowess(z$x, z$y)
lo$y[c(1, 10, 20, 40)]
lo2 <- lowess(z$x, z$y, f = 0.3, iter = 0)
lo2$y[c(1, 10, 20, 40)]
s <- spline(z$x[1:6], z$y[1:6], n = 5)
s
m <- matrix(scan("km.txt"), ncol = 3, byrow = T)
k <- kmeans(m, m[c(1, 11, 21), ])
k$cluster
k$centers
k$withinss
k2 <- kmeans(m, m[c(1, 2, 3), ])
k2$withinss
ks <- ksmooth(z$x, z$y, "normal", bandwidth = 2, x.points = c(1, 5, 9))
ks
ks1 <- ksmooth(z$x, z$y, "box", bandwidth = 1, x.points = c(1, 5, 9))
ks1$y
