NaN + 1
NaN
-NaN
0/0
c(1, NaN, NA)
