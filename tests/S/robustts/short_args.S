# The modified Daniell smoother and the weighted least-squares fit called
# with a count far beyond their vectors: each is refused before anything is
# read or written.
.C("moddan8_", as.double(1:5), double(5), 100000:100000, 1:1, 1.)
.Fortran("wls", 100000:100000, 1:1, as.single(1:5), as.single(1:5), 0:0, single(5), double(5), integer(1), double(1), double(1), double(5), ierr = integer(1), coef = single(1), resid = single(5))
# right sizes: a straight line keeps its inner values; the ends, reflected,
# become (2 + 1)/2 = 1.5 and (4 + 5)/2 = 4.5
.C("moddan8_", x = as.double(1:5), double(5), 5:5, 1:1, 1.)$x
