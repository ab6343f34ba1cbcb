# A vector with names goes to the old-S routines as its values (old S has
# no names on vectors): the fits are those of the same values without
# names. Once every such call stopped with "Error: invalid time series" or
# "Error: Cannot create matrix from non-numeric structure".
x <- c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5.0, 9.9, 7.3, 0.6, 3.8, 2.2, 6.6, 1.1, 5.7, 4.9, 8.8, 7.7, 0.9, 9.1)
y <- c(2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2, 2.5, 1.0, 4.1, 0.8, 3.3, 3.0, 5.6, 4.9, 0.1, 6.0)
xn <- x
names(xn) <- paste("n", 1:20, sep = "")
names(xn)[3] <- NA
yn <- y
names(yn) <- paste("v", 1:20, sep = "")
identical(ar.gm(xn, 2), ar.gm(x, 2))
identical(acm.filt(xn, ar.gm(xn, 2)), acm.filt(x, ar.gm(x, 2)))
identical(ppreg(xn, yn, maxterm = 2, minterm = 1), ppreg(x, y, maxterm = 2, minterm = 1))
identical(ppreg(cbind(xn, y), yn, maxterm = 2, minterm = 1), ppreg(cbind(x, y), y, maxterm = 2, minterm = 1))
