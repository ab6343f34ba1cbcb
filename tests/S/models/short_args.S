# The formula routines called through .C with vectors shorter than their
# sizes say, and sizes that are huge, negative or NA: each is refused before
# anything is read or written.
f <- y ~ a + b
.C("terms_pass1", list(f), 5:5, 100:100, integer(1))
.C("terms_pass1", list(f), -1:-1, 100:100, integer(1))
.C("un_abbrev", list(f), "a", "apple", 100000:100000)
p1 <- .C("terms_pass1", list(f), 1:1, 100:100, integer(1))
.C("terms_pass2", p1[[1]][[1]], p1[[2]], p1[[3]], integer(1), integer(2), integer(2), vector("list", 3), character(2), integer(1), character(0), 0:0, integer(3), p1[[4]], 0:0)
.C("terms_pass2", p1[[1]][[1]], p1[[2]], 100000:100000, integer(6), integer(2), integer(2), vector("list", 3), character(2), integer(1), character(0), 0:0, integer(3), p1[[4]], 0:0)
# right sizes: the labels of y ~ a + b are the formula's own names y, a and b
nt <- p1[[2]]
nv <- p1[[3]]
p2 <- .C("terms_pass2", p1[[1]][[1]], nt, nv, integer(nv * nt), integer(nt), integer(nt), vector("list", nv), character(nt), integer(1), character(0), 0:0, integer(nv), p1[[4]], 0:0)
p2[[8]]

# interactions as bit sets, term matching and mean-square coefficients
.C("bit_generate", integer(7), 100000L, 20L, 20L)
.C("bit_xpd", c(3L, 5L, 7L), 100000L, integer(9), 3L)
.C("good_fit", c(0L, 1L, 0L), 100000L, c(0L, 1L, 1L), c(1L, 1L), 3L)
.C("ems_coef", double(9), c(1L, 3L), as.double(c(2, 3)), 100000L)
# right sizes: terms a (bits 1) and a:b (bits 3) with coefficients 2 and 3;
# a lies in a and in a:b, a:b only in itself; the last row and column hold
# the error term
matrix(.C("ems_coef", m = double(9), c(1L, 3L), as.double(c(2, 3)), 2L)$m, 3)
