# mhclust, mhtree and mhclass at their edges: model 4 (Ward's method) on
# one column, on n = 2 and on two columns against SciPy's Ward linkage and
# the closed-form criterion (make_edges.py); duplicate observations; noise
# with a variable that does not vary (the bounding box has no volume: the
# criterion was NaN).
ok <- function(label, got, want, tol) {
	good <- length(got) == length(want) && all(!is.na(got)) &&
		all(abs(got - want) <= tol * (1 + abs(want)))
	cat(label, if(good) "ok" else "MISMATCH", "\n")
	if(!good) print(got)
	invisible(good)
}
cases <- list(
	list("one column", c(0, 0.1, 5, 5.3, 11, 20), c(1, 2, 3, 4, 3, 5, 1, 3, 1, 6),
		c(90.10777785797822, 43.38971319058471, 33.961576874956314, 2.4068834046986964,
		0.926032011898493)),
	list("n = 2", rbind(c(1, 2), c(3, 5)), c(1, 2), 51.20407411036847),
	list("two columns", rbind(c(0, 0), c(1, 0.2), c(4, 4), c(4.5, 3.6), c(9, 1)),
		c(3, 4, 1, 2, 3, 5, 1, 3), c(128.3248349875438, 17.562311070449066,
		16.475906745040856, -4.014927572616987)))
for(k in cases) {
	r <- mhclust(k[[2]], model = 4)
	cat(k[[1]], "merges:", if(all(r$merge == k[[3]])) "ok" else "MISMATCH", "\n")
	ok(paste(k[[1]], "criterion"), r$crit, k[[4]], 1e-5)
}
# the tree and its cuts for the one-column case
t <- mhtree(mhclust(c(0, 0.1, 5, 5.3, 11, 20), model = 4)$merge)
t$merge
for(g in 1:6) print(mhclass(t$merge, g))
# n = 2: one step, two cuts
t <- mhtree(matrix(1:2, 2))
t$merge
mhclass(t$merge, 1); mhclass(t$merge, 2)
# duplicates: every model gives finite criterion values, with and without
# noise (the noise needs only each variable to vary somewhere)
finite <- function(v) !any(is.na(v)) && all(abs(v) != Inf)
d <- c(1, 1, 1, 5, 9)
fin <- logical(0)
for(m in 1:11) fin <- c(fin, finite(mhclust(d, model = m)$crit))
for(m in 1:6) fin <- c(fin, finite(mhclust(d, model = m, noise = T)$crit))
all(fin)
# noise with a constant variable is refused; codes 8 to 11 have no noise
mhclust(cbind(c(1, 2, 3, 5, 9), 4), model = 4, noise = T)
mhclust(c(3, 3, 3), noise = T)
mhclust(cbind(c(1, 2, 3, 5, 9), 4), model = 9, noise = T)$noise
