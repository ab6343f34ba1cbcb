# A comparison of two single values gives TRUE or FALSE; changing a value
# made from one never changes the constants or another comparison's value.
x <- 1 < 2
x[2] <- FALSE
x
TRUE
1 < 2
y <- (3 > 1)
attr(y, "a") <- 1
attributes(y)
attributes(5 > 4)
z <- 2 == 2
z[1] <- NA
z
2 == 2
f <- function(a) { a[1] <- FALSE; a }
f(1 < 2)
1 < 2
v <- 1 != 1
v[3] <- TRUE
v
FALSE
u <- !(1 < 2)
u[2] <- TRUE
u
2L >= 2L
2.5 <= 2
