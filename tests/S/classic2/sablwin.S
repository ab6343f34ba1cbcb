# Bisquare window weights and the date of Easter Sunday.
round(.Fortran("biswt", 1:1, w = single(1))$w, 6)
round(.Fortran("biswt", 3:3, w = single(3))$w, 6)
round(.Fortran("biswt", 5:5, w = single(5))$w, 6)
round(.Fortran("biswt", 4:4, w = single(4))$w, 6)
easter <- function(y) {
	z <- .Fortran("meast", as.integer(y), m = integer(1), d = integer(1))
	c(z$m, z$d)
}
easter(2000)
easter(2024)
easter(1818)
easter(2285)
easter(1582)
easter(5000)
# every year 1583..4999: a weighted sum of month*100 + day and the sum of the
# days, both as an independent calendar library gives them
s <- 0
t <- 0
for(y in 1583:4999) {
	e <- easter(y)
	s <- s + (e[1] * 100 + e[2]) * (y %% 97 + 1)
	t <- t + e[2]
}
s == 65654039
t == 53926
