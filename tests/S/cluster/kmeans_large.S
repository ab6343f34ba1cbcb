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
