# A large k-means run ends at a local optimum: every point in the cluster
# of its nearest centre, every centre the mean of its cluster.
set.seed(9)
x <- matrix(rnorm(2e5), 1e5, 2)
k <- kmeans(x, 5)
near <- rep(1, 1e5)
dnear <- (x[, 1] - k$centers[1, 1])^2 + (x[, 2] - k$centers[1, 2])^2
for(l in 2:5) {
	d <- (x[, 1] - k$centers[l, 1])^2 + (x[, 2] - k$centers[l, 2])^2
	closer <- d < dnear
	near[closer] <- l
	dnear[closer] <- d[closer]
}
sum(near != k$cluster)
err <- 0
for(l in 1:5) {
	inl <- k$cluster == l
	err <- max(err, abs(k$centers[l, ] - c(mean(x[inl, 1]), mean(x[inl, 2]))))
}
err < 1e-12
all(k$size == tabulate(k$cluster, 5))
# data far from unit size cluster as the same data at unit size
set.seed(1)
x <- matrix(rnorm(100), 50, 2)
c0 <- x[c(1, 2, 5), ]
a <- kmeans(x, c0)
for(s in c(1e100, 1e-100)) {
	b <- kmeans(x * s, c0 * s)
	print(c(all(b$cluster == a$cluster), max(abs(b$centers / s - a$centers)) < 1e-12,
		max(abs(b$withinss / s^2 - a$withinss)) < 1e-6 * max(a$withinss)))
}
