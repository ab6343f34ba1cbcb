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
a <- 1:5
tsp(a) <- c(1990, 1991, 4)
b <- (1:7) * 10
tsp(b) <- c(1990.5, 1992, 4)
s <- a + b
tsp(s)
s[1:3]
length(s)
