y <- day[["y value"]]; x2 <- day$x2; r <- day[["region name"]]
postscript("na.ps")
boxplot(list(all = y, x2 = x2), main = "with missing values")
plot(x2, y, main = "scatter with missing")
dev.off()
