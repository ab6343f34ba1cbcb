# The argument-mode check of .C and .Fortran is on by default: a call whose
# arguments differ in count or mode from what the routine declares is
# refused, naming the routine and the argument.
.Fortran("rcopy8", 1.5, y = double(1))
cat("after\n")
.Fortran("rcopy8", 4607182418800017408L, y = double(1), 1L)$y
cat("after\n")
.C("S_cov_inner_prod", c(1, 2, 3, 4), 2L, 2L, r = double(4))$r
cat("after\n")
.Fortran("rcopy8", 1.5, y = double(1), "a")
cat("after\n")
.Fortran("rcopy8", c(1.5, 2.5), y = double(2), 2L)$y
# logical data are the same 64-bit words as integers: taken where integers are
# declared (T: one value copied)
.Fortran("rcopy8", c(1.5, 2.5), y = double(2), T)$y
# with the check off the bits are passed as they are: 4607182418800017408 is 1.0's
options("check.arg.modes")
old <- options(check.arg.modes = F)
.Fortran("rcopy8", 4607182418800017408L, y = double(1), 1L)$y
# the count is checked all the same
.Fortran("rcopy8", 1.5, y = double(1))
options(old)
.Fortran("rcopy8", 4607182418800017408L, y = double(1), 1L)$y
