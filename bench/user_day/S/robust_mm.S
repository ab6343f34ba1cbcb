x1 <- day[["x one"]]; x2 <- day$x2; y <- day[["y value"]]; k <- !is.na(x2) & !is.na(y)
X <- cbind(x1, x2)[k, ]; yy <- y[k]
r <- lmRob.mm(X, yy)
r$iterations
