# Kernel densities on a grid: the rectangular kernel counts the points within
# WIDTH/2; unsorted data and a descending grid lose no point; unknown kernels give 0.
.Fortran("fitden8", c(0, 0.2, 0.5, 1.5, 3), 5:5, 1:1, 1., 0., 2., 3:3, y = double(3))$y
.Fortran("fitden8", c(3, 0.5, 0.2, 1.5, 0), 5:5, 1:1, 1., 2., 0., 3:3, y = double(3))$y
.Fortran("rsmplfitdenw", c(3, 0.5, 0.2, 1.5, 0), 5:5, c(1., 1., 1., 1., 6.), 1:1, 1., 2., 0., 3:3,
	y = double(3))$y
.Fortran("rsmplfitden", c(0, 0.2, 0.5), 3:3, 2:2, 1., 0., 0., 1:1, y = double(1))$y
.Fortran("fitden8", c(3, 0.5, 0.2, 1.5, 0), 5:5, 9:9, 1., 2., 0., 3:3, y = double(3))$y
.Fortran("fitden8", c(0, 0.2, 0.5), 3:3, 5:5, 1., 0., 0., 1:1, y = double(1))$y
abs(.Fortran("fitden8", 0., 1:1, 4:4, 4., 0., 0., 1:1, y = double(1))$y - 0.39998224) < 1e-7
abs(.Fortran("rsmplfitden", 0., 1:1, 5:5, 4., 0., 0., 1:1, y = double(1))$y - 0.39998239) < 1e-7
# the rectangular density integrates to 1 over a wide grid
y <- .Fortran("fitden8", sort(c(0.3, 1.7, 2.2, 4.1, 5)), 5:5, 1:1, 2., -2., 8., 1001:1001, y = double(1001))$y
abs(sum(y) * 0.01 - 1) < 0.01
