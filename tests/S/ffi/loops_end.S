# Every loop of a routine ends, whatever it is handed.
# AVAS with a constant variable: the wrapper refuses it; the routine itself,
# given one, returns (its smoother's runs of tied values always advance,
# also over values that are not numbers).
avas(rep(1, 10), 1:10)
avas(1:10, rep(1, 10))
z <- .Fortran("avas", 1L, 10L, as.single(rep(1, 10)), as.single(1:10), as.single(rep(1, 10)),
	as.integer(c(1, 1)), as.single(0.01), tx = single(10), ty = single(10), rsq = single(1),
	ierr = integer(1), integer(30), single(170), span = as.single(0), iter = integer(1),
	iters = single(200))
z$iter
# a constant column beside a varying one is a predictor like any other
round(avas(cbind(1:10, rep(2, 10)), (1:10)^2)$rsq, 3)
# The member chains of the model-based agglomeration's helpers: a chain that
# loops (here observation 1 followed by itself) ends the walk.
z <- .Fortran("t1", single(1), 1L, 1L, 1L, trace = single(1), single(1), single(1), 0L)
cat("t1 returned\n")
z <- .Fortran("w1", single(1), 1L, 1L, 1L, single(1), single(1), single(1), single(1), 0L)
cat("w1 returned\n")
z <- .Fortran("w2", single(1), 1L, 1L, 1L, single(1), single(1), 1L, single(1), single(1), 0L)
cat("w2 returned\n")
z <- .Fortran("lmp5", single(1), 1L, 1L, 1L, single(1), 1L, 1L, single(1))
cat("lmp5 returned\n")
z <- .Fortran("lmp5n", single(1), 1L, 1L, 1L, single(1), 1L, 1L, single(1))
cat("lmp5n returned\n")
# and the agglomeration itself is unchanged: 0, 1, 2.2, 3.5 by average linkage
mhclust(c(0, 1, 2.2, 3.5), model = 9)$merge
