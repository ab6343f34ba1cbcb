# mahalanobis against SciPy (black box; make_mahalanobis.py): a full
# covariance, its inverse given with inverted = T, a singular covariance
# (refused by solve; measured through a pseudo-inverse with inverted = T),
# rows with missing values (NA, the other rows measured) and no rows.
ok <- function(label, got, want) {
	good <- length(got) == length(want) && all(is.na(got) == is.na(want)) &&
		all(abs(got - want)[!is.na(want)] <= 1e-13 * (1 + abs(want[!is.na(want)])))
	cat(label, if(good) "ok" else "MISMATCH", "\n")
	if(!good) print(got)
	invisible(good)
}
X <- rbind(c(1, 2), c(2.5, -1), c(0, 0), c(4, 3))
centre <- c(1, 0.5)
S <- matrix(c(2, 0.6, 0.6, 1), 2)
full <- c(2.7439024390243896, 5.76219512195122, 0.548780487804878, 7.621951219512194)
P <- matrix(c(0.04, 0.08, 0.08, 0.16), 2)
Xna <- X; Xna[2, 1] <- NA; Xna[4, 2] <- NaN
cases <- list(list("full covariance", X, S, F, full),
	list("inverse given", X, solve(S), T, full),
	list("singular, pseudo-inverse given", X, P, T, c(0.36, 0.09, 0.16, 2.56)),
	list("rows with missing values", Xna, S, F, c(full[1], NA, full[3], NA)),
	list("one row as a vector", X[4, ], S, F, full[4]),
	list("no rows", X[0, , drop = F], S, F, double(0)))
for(k in cases) ok(k[[1]], mahalanobis(k[[2]], centre, k[[3]], inverted = k[[4]]), k[[5]])
mahalanobis(X, centre, matrix(c(1, 2, 2, 4), 2))
