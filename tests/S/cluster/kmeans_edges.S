# kmeans at its edges.  A number of centers draws that many distinct rows:
# data with only three distinct rows, many times repeated, cluster into
# exactly those three (closed form: each centre its row, sums of squares
# 0, sizes the counts) whatever rows the draw lands on; a draw of two
# equal rows used to leave a cluster empty ("choose other centers").
x <- cbind(c(rep(1, 50), rep(2, 50), 3), c(rep(0, 50), rep(1, 50), 5))
good <- 0
for(s in 1:20) {
	set.seed(s)
	k <- kmeans(x, 3)
	o <- order(k$centers[, 1])
	if(all(k$centers[o, ] == cbind(1:3, c(0, 1, 5))) && all(k$withinss == 0) &&
		all(k$size[o] == c(50, 50, 1)) &&
		all(k$cluster == o[c(rep(1, 50), rep(2, 50), 3)]))
		good <- good + 1
}
good
# more centers than distinct rows
kmeans(x, 4)
# arguments refused by name (the routine's interface named argument
# numbers, or a function the wrapper calls)
kmeans(x, 3, iter.max = NA)
kmeans(x, 3, iter.max = "a")
kmeans(x, 3, iter.max = 1:2)
kmeans(x, "2")
kmeans(x, 2.5)
kmeans(x, matrix(0, 0, 2))
kmeans(x, x[1, , drop = F])
kmeans(c("a", "b", "c"), 2)
