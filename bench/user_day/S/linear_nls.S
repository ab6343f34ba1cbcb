region <- day[["region name"]]; x1 <- day[["x one"]]; x2 <- day$x2; y <- day[["y value"]]
ok <- day$ok; tm <- day$time; st <- day$status
keep <- !is.na(x2) & !is.na(y)
sum(keep)
X <- cbind(x1, x2)[keep, ]
fit <- lsfit(X, y[keep])
fit$coef
names(fit)
f <- factor(region[keep])
df <- data.frame(y = y[keep], x1 = x1[keep], x2 = x2[keep], g = f)
mm <- model.matrix(~ x1 + x2 + g, df)
dim(mm)
dimnames(mm)[[2]]
fit2 <- lsfit(mm[, -1], df$y)
fit2$coef
ls.print
n1 <- nls(y ~ a + b * x1 + c * x2, df, start = list(a = 1, b = 1, c = 0))
n1$parameters
n2 <- nls(y ~ a + b * exp(c * x1), df, start = list(a = 0, b = 5, c = 0.1))
n2$parameters
