z <- dyn.load("../../fixtures/libfixffi.so")
twice <- function(x) { r <- .C("fixfun", x = x); r$x + 1 }
twice(c(0.5, 1, 1.5))
total <- function(x) { r <- .C("fixsum", x, length(x), total = 0); r$total * 10 }
total(c(1, 2, 3, 4))
for (i in 1:30) w <- twice(c(i, 1, 2))
w
both <- function(x) list(t = total(x), d = twice(x))
both(c(1, 2, 3))
