options(digits = 15)
x <- matrix(c(1, 2, 6, 7, 12, 13.5, 0, 1, 1, 3, 8, 0), 6)
d <- dist(x)
for(m in c("compact", "average", "connected")) { h <- hclust(d, method = m); print(h$merge); print(h$height) }
