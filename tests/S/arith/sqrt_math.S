# sqrt is a math function: exact complex roots on the axes, NaN for
# negative reals as x ^ 0.5 gives, Math group methods, not Ops.
sqrt(c(4, 2, 0, Inf))
sqrt(-1)
sqrt(9L)
sqrt(c(a = 16, b = NA))
sqrt(as.complex(-4))
sqrt(as.complex(c(-9, 4, 0)))
sqrt(-7+24i)
sqrt(matrix(c(1, 4, 9, 16), 2))
Math.myc <- function(x, ...) { cat("Math:", .Generic, "\n"); x }
Ops.myc <- function(e1, e2) { cat("Ops:", .Generic, "\n"); e1 }
y <- structure(4, class = "myc")
invisible(sqrt(y))
sqrt(T)
f <- function(n) { s <- 0; for (i in 1:n) s <- s + sqrt(i * i); s }
f(10)
