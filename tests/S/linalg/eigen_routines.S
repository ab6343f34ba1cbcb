a <- as.single(c(2, 1, 0, 1, 2, 1, 0, 1, 2))
z <- .Fortran("eigen1", a, as.integer(3), as.integer(1), w = as.single(0), z = as.single(c(0, 0, 0)), as.integer(1))
abs(z[["w"]] - (2 + sqrt(2))) < 1e-5
round(abs(z[["z"]]), 5)
z <- .Fortran("eigen1", a, as.integer(3), as.integer(3), w = as.single(c(0, 0, 0)), z = as.single(rep(0, 9)), as.integer(0))
round(z[["w"]], 5)
.Fortran("eigen1", a, as.integer(3), as.integer(4), w = as.single(c(0, 0, 0, 0)), z = as.single(rep(0, 12)), as.integer(0))
.Fortran("eigen1", a, as.integer(3), as.integer(0), w = as.single(0), z = as.single(0), as.integer(0))
z <- .Fortran("eigen1", as.single(rep(0, 4)), as.integer(2), as.integer(2), w = as.single(c(9, 9)), z = as.single(rep(9, 4)), as.integer(0))
z[["w"]]
z[["z"]]
.Fortran("rs", as.integer(2), as.integer(3), double(9), double(3), as.integer(1), double(9), double(3), double(3), ierr = integer(1))[["ierr"]]
ap <- as.double(c(2, 1, 0, 2, 1, 2))
z <- .Fortran("eigvni", as.integer(3), ap, double(1), double(1), as.integer(3), as.integer(3), double(1), m = integer(1), w = double(3), double(1), as.integer(1), double(24), integer(15), integer(3), info = integer(1))
z[["m"]]
abs(z[["w"]][1] - (2 + sqrt(2))) < 1e-14
z <- .Fortran("eigvva", as.integer(3), ap, double(1), double(1), as.integer(1), as.integer(3), double(1), m = integer(1), w = double(3), z = double(9), as.integer(3), double(24), integer(15), integer(3), info = integer(1))
z[["m"]]
max(abs(z[["w"]] - c(2 - sqrt(2), 2, 2 + sqrt(2)))) < 1e-14
round(abs(z[["z"]]), 6)
z[["info"]]
