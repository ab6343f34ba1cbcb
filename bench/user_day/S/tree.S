x1 <- day[["x one"]]; x2 <- day$x2; y <- day[["y value"]]; k <- !is.na(x2) & !is.na(y)
X <- cbind(x1, x2)[k, ]; yy <- y[k]
t <- tree(X, yy, minsize = 2000, mincut = 1000)
t$frame$node[1:4]; t$frame$left[1:4]; t$frame$yval[1:4]; t$frame$n[1:4]
