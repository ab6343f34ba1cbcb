# mhclust and mhreloc work in single precision.  Data whose squared
# distances pass 1e30 (the searches started there and passed over larger
# pairs: Ward's method stopped with "criterion not finite" at 1e15) are
# clustered as at unit scale: the merge order of SciPy's Ward and single
# linkage, and the criterion of the closed form (make_scales.py).  Data
# beyond single precision's range (squares overflowing, or differences
# squaring below its smallest normal value, where codes 5, 7 and 11 merged
# far pairs first) are refused by name; they reached the routine's
# interface or gave wrong merges.
ok <- function(label, got, want, tol) {
	good <- length(got) == length(want) && all(!is.na(got)) &&
		all(abs(got - want) <= tol * (1 + abs(want)))
	cat(label, if(good) "ok" else "MISMATCH", "\n")
	if(!good) print(got)
}
x <- c(1, 2, 5, 5.1, 9)
cases <- list(list(1, c(67.24854745943117, 29.04787596345658, 10.359557739403172,
	0.19393639541843122)), list(1e15, c(412.6363112814022, 29.048875736334015,
	10.359567513247612, 0.19393672671775697)))
for(k in cases) {
	r <- mhclust(x * k[[1]], model = 4)
	cat(k[[1]], "ward merges:", if(all(r$merge == c(3, 4, 1, 2, 3, 5, 1, 3))) "ok" else "MISMATCH",
		"\n")
	ok(paste(k[[1]], "ward criterion"), r$crit, k[[2]], 1e-5)
	for(m in 10:11) {
		r <- mhclust(x * k[[1]], model = m)
		want <- if(m == 11) c(3, 4, 1, 2, 1, 3, 1, 5) else c(3, 4, 1, 2, 3, 5, 1, 3)
		cat(k[[1]], "code", m, "merges:", if(all(r$merge == want)) "ok" else "MISMATCH", "\n")
	}
}
mhclust(x * 1e20, model = 11)
mhclust(x * 1e39, model = 4)
mhclust(x * 1e-40, model = 11)
mhclust(x * 1e-40, model = 5)
mhreloc(x * 1e20, c(1, 1, 2, 2, 2), model = 4)
mhreloc(x * 1e-40, c(1, 1, 2, 2, 2), model = 4)
# all alike stays allowed (every pair ties at 0)
mhclust(c(3, 3, 3), model = 11)$size
# the check is of the data as the routine scales them: large data with a
# small scale are clustered as the same data at unit scale, small scale
# values must not leave them too close, large ones must not overflow
r <- mhclust(x * 1e20, model = 4, scale = 1e-20)
all(r$merge == c(3, 4, 1, 2, 3, 5, 1, 3))
mhclust(x, model = 4, scale = 1e20)
mhclust(x, model = 4, scale = 1e-40)
