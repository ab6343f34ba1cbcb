if (c(TRUE, FALSE)) 1
f <- function(n) f(n + 1)
f(1)
2
