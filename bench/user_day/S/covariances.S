x1 <- day[["x one"]]; x2 <- day$x2; y <- day[["y value"]]
keep <- !is.na(x2) & !is.na(y)
X <- cbind(x1, x2)[keep, ]; yy <- y[keep]
v <- var(cbind(x1, x2, y), na.method = "available")
v
cor(cbind(x1, x2, y), na.method = "available")
var(cbind(x1, x2, y), na.method = "include")
