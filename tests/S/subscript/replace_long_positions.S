# x[i] <- v with long integer subscripts of positions (from 65536 entries
# on the range pass and the one-value loop prefetch the subscript's own
# entries ahead), at lengths about that size, with an NA, a 0, a position
# past the end or a run at the start, 256 and 32 entries from the end and
# the end, against a reference that replaces nothing: each element taken
# from x (NA past its end) or from v by whether its position is in i
ref <- function(x, i, v) {
	i <- i[!is.na(i) & i > 0]
	m <- max(c(length(x), i))
	p <- 1:m
	c(x, rep(NA, m - length(x)), v)[p + (m + 1 - p) * !is.na(match(p, i))]
}
f <- function(x, i, v) { x[i] <- v; x }
n <- 200000
base <- as.double(1:n)
ok <- T
for (len in c(65535, 65536, 65537, 65536 + 263, 70001)) {
	i <- as.integer((1:len * 7919) %% n + 1)
	if (!identical(f(base, i, 0), ref(base, i, 0))) { ok <- F; cat("differ", len, "\n") }
	if (!identical(f(1:n, i, 0L), ref(1:n, i, 0L))) { ok <- F; cat("differ integer", len, "\n") }
	if (!identical(f(rep(T, n), i, F), ref(rep(T, n), i, F))) { ok <- F; cat("differ logical", len, "\n") }
	for (k in unique(c(1, len %/% 2 + 1, len - 256, len - 32, len))) {
		for (odd in list(NA, 0L, n + 3L)) {
			j <- i
			j[k] <- odd
			if (!identical(f(base, j, -1), ref(base, j, -1))) { ok <- F; cat("differ", len, k, odd, "\n") }
		}
		j <- c(i[1:k], 50L, 51L, 52L, i[-(1:k)])
		if (!identical(f(base, j, -5), ref(base, j, -5))) { ok <- F; cat("differ run", len, k, "\n") }
	}
}
ok
# the same in place, on a variable of the function, ten times over
g <- function(x, i) { x[1] <- 0; for (r in 1:10) x[i] <- -r; x }
i <- as.integer((1:100000 * 104729) %% n + 1)
identical(g(base, i), ref(ref(base, 1L, 0), i, -10))
# a negative entry among the positions, near the end or at the end, is an
# error that leaves x as it was, at the top level and in a function
z <- base
i[99990] <- -5L
z[i] <- 0
identical(z, base)
i[99990] <- 5L
i[100000] <- -5L
z[i] <- 0
identical(z, base)
i[100000] <- 5L
z[i] <- -1
sum(z == -1)
length(unique(i))
