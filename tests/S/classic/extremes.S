# Extremes, missing values and sortedness tests from S.
m <- matrix(c(3, 1, 2, 5, 9, 4), 3)
colMins(m)
colMaxs(m)
rowRanges(m)
colMins(matrix(1:6, 2))
colRanges(matrix(double(0), 0, 3))
.C("S_notSorted", 3:3, c(1, NaN, 0), T, F, r = 1:1, NAOK = T, specialsok = T)$r
.C("S_notSorted", 3:3, c(1., 2., 2.), T, T, r = 0:0)$r
.C("S_notSorted_character", 2:2, c("\351", "z"), T, T, r = 1:1)$r
.C("S_notSorted_character", 2:2, c("ab", "a"), T, F, r = 0:0)$r
.C("S_numberMissing_DOUBLE", n = 4:4, c(1, NA, NaN, 2), NAOK = T, specialsok = T)$n
anyMissing(c(1, NA))
anyMissing(1:3)
.Internal(anyMissing(), "S_anyMissing", T, 0)
