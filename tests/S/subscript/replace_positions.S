# x[i] <- v with an integer subscript of positions, with consecutive ones
# among them, gives what one replacement per position gives; subscripts
# that are not all positions (NA, 0, negative) go the general way
each <- function(x, i, v) {
	k <- 0
	for (p in i) {
		k <- k + 1
		if (!is.na(p) && p > 0) x[p] <- v[(k - 1) %% length(v) + 1]
	}
	x
}
f <- function(x, i, v) { x[i] <- v; x }
cases <- list(c(3L, 4L, 9L, 1L, 2L), c(5L, 6L, 7L, 8L), c(2L, 2L, 3L, 3L), c(10L, 1L, 12L), c(7L, 8L, 1L, 2L, 3L, 9L))
for (i in cases) {
	for (x in list(as.double(1:10), 1:10, rep(c(T, F), 5), as.complex(1:10), as.single(1:10))) {
		for (v in list(0, -1:-2, 100L)) {
			a <- f(x, i, v)
			b <- each(x, i, v)
			if (length(v) == 1 && !identical(a, b)) { cat("differ\n"); print(i); print(a); print(b) }
		}
	}
}
y <- as.double(1:10)
y[c(3L, 4L, 9L)] <- 0
y
y[c(1L, 2L, 3L)] <- c(-1, -2, -3)
y
y[c(9L, 10L, 11L, 12L)] <- 5
y
y[c(5L, 6L, 7L)] <- 1:2
y
z <- 1:10
z[c(2L, 3L)] <- 2.5
z
z <- 1:10
z[c(4L, 5L, NA)] <- 0L
z
z[c(0L, 1L, 2L)] <- 9L
z
z[c(-1L, -2L)] <- 0L
z
z[c(1L, -2L)] <- 0L
z
g <- function(x) { x[c(2L, 3L)] <- 0; x }
w <- c(1, 2, 3, 4)
g(w)
w
# the subscript is the replaced vector itself
u <- c(3L, 4L, 1L, 2L)
u[u] <- c(10L, 20L, 30L, 40L)
u
# a long subscript with one consecutive pair, against a loop
big <- as.double(1:20000)
idx <- as.integer(seq(5, 20000, by = 7))
idx[100] <- idx[99] + 1L
h <- function(x, i) { for (r in 1:3) x[i] <- -r; x }
r1 <- h(big, idx)
r2 <- big
for (p in idx) r2[p] <- -3
identical(r1, r2)
sum(r1 < 0)
# runs of consecutive positions and NA among scattered ones (a numeric
# subscript goes the general way), against one replacement per position
each1 <- function(x, i, v) {
	for (p in i) if (!is.na(p) && p > 0) x[p] <- v
	x
}
big <- as.double(1:5000)
ix <- c(seq(3, 4000, by = 11), 100:140, seq(4001, 4999, by = 5), NA, 7, 4990:5000, 20, 21, 22)
identical(f(big, ix, 0), each1(big, ix, 0))
identical(f(big, as.integer(ix), -1), each1(big, as.integer(ix), -1))
identical(f(1:5000, ix, 0L), each1(1:5000, ix, 0L))
sum(f(big, ix, 0) == 0)
# subscripts of every length to 70 (the one-value loop reads 32 entries
# ahead), with an NA, a 0, a position past the end or a run at the start,
# the middle, 32 from the end and the end, against one replacement per
# position
base <- as.double(1:200)
ok <- T
for (n in 1:70) {
	i <- as.integer((1:n * 37) %% 199 + 1)
	if (!identical(f(base, i, 0), each1(base, i, 0))) { ok <- F; cat("differ", n, "\n") }
	for (k in unique(c(1, n %/% 2 + 1, max(n - 32, 1), n))) {
		for (odd in list(NA, 0L, 250L)) {
			j <- i
			j[k] <- odd
			if (!identical(f(base, j, 0), each1(base, j, 0))) { ok <- F; cat("differ", n, k, odd, "\n") }
		}
		j <- c(i[1:k], 50L, 51L, 52L, i[-(1:k)])
		if (!identical(f(base, j, -5), each1(base, j, -5))) { ok <- F; cat("differ run", n, k, "\n") }
	}
}
ok
