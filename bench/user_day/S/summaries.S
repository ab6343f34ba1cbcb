names(day)
region <- day[["region name"]]; x1 <- day[["x one"]]; x2 <- day$x2; y <- day[["y value"]]
ok <- day$ok; tm <- day$time; st <- day$status
storage.mode(x2); storage.mode(ok)
sum(is.na(x2)); sum(is.na(y))
mean(x1); var(x1)
mean(y)
mean(y, na.rm = T)
var(x2, na.method = "available")
quantile(x1)
quantile(y, na.rm = T)
quantile(y)
median(x1)
f <- factor(region)
levels(f)
unique(region)
for(l in levels(f)) cat(l, sum(region == l), mean(x1[region == l]), mean(y[region == l], na.rm = T), "\n")
o <- order(x1)
x1[o[1:3]]
sort(x1)[1:3]
rev(sort(x1))[1:3]
sub <- x1 > 12 & !is.na(y)
sum(sub)
mean(y[sub])
cor(x1, y, na.method = "available")
range(tm)
cut(x1[1:5], c(0, 8, 10, 12, 20))
sort(region)[1:3]
