c(1, NA, 3) + 1
is.na(NA + NaN)
is.nan(NA + NaN)
is.nan(NaN + 1)
-7 %% 3
7 %% -3
-7 %/% 3
5 %/% 0
5 %% 0
m <- 1:6
dim(m) <- c(2, 3)
y <- m + 1:2
dim(y)
y[1:6]
T | NA
F & NA
(!c(T, F, NA))
-c(T, F)
2^10
