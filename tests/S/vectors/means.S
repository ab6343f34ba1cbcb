w <- 1
w[2] <- 2
w[3] <- 3
w[4] <- 4
w[5] <- 5
w[6] <- 6
w[7] <- 7
w[8] <- 8
w[9] <- 9
w[10] <- 10
mean(w, trim = 0.1)
mean(w, trim = 0.5)
mean(w)
y <- 4
y[2] <- 1
y[3] <- 3
y[4] <- 2
median(y)
median(w)
v <- 1
v[3] <- 5
mean(v)
mean(v, na.rm = T)
median(v)
median(v, na.rm = T)
