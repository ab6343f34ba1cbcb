# Log-linear models by iterative proportional fitting.
# One-way margins: the independence table after one iteration, NLAST 2.
z <- .Fortran("loglin8", c(10., 20., 30., 40.), 2:2, c(2:2, 2:2), c(1:1, 0:0, 2:2, 0:0, 0:0),
	fit = rep(-1., 4), 0.01, 10:10, dev = double(1), nlast = integer(1))
z$fit
z$nlast
# No three-way interaction on a 3 x 2 x 3 table: an independent Poisson fit.
t3 <- as.double(c(12, 7, 5, 9, 14, 3, 8, 11, 6, 10, 4, 13, 2, 15, 9, 7, 5, 8))
want <- c(9.104764015931659, 11.606893583116486, 3.2883424009518776, 11.895235984068359,
	9.393106416883517, 4.711657599048116, 8.185394437459268, 8.607260080418914,
	8.207345482121797, 9.814605562540725, 6.392739919581079, 10.792654517878173,
	4.709841546609097, 12.785846336464612, 8.504312116926302, 4.290158453390913,
	7.21415366353543, 8.495687883073689)
z <- .Fortran("loglin8", t3, 3:3, c(3:3, 2:2, 3:3), c(1:2, 0:0, 1:1, 3:3, 0:0, 2:3, 0:0, 0:0),
	fit = rep(-1., 18), 1e-9, 100:100, dev = double(1), nlast = integer(1))
max(abs(z$fit - want)) < 1e-6
z$nlast < 100
z$dev < 1e-9
# Errors: a repeated variable, a run longer than NVAR, a variable out of range.
.Fortran("loglin8", c(10., 20., 30., 40.), 2:2, c(2:2, 2:2), c(1:1, 1:1, 0:0, 0:0), fit = rep(-1., 4),
	0.01, 10:10, dev = double(1), nlast = integer(1))
cat("after\n")
.Fortran("loglin8", c(10., 20., 30., 40.), 2:2, c(2:2, 2:2), c(1:1, 2:2, 1:1, 0:0, 0:0),
	fit = rep(-1., 4), 0.01, 10:10, dev = double(1), nlast = integer(1))
cat("after\n")
.Fortran("loglin8", c(10., 20., 30., 40.), 2:2, c(2:2, 2:2), c(3:3, 0:0, 0:0), fit = rep(-1., 4),
	0.01, 10:10, dev = double(1), nlast = integer(1))
cat("after\n")
