# Operators on single values: the result is the operator's whatever way the
# operands arrive, including when evaluating the second one changes the first.
x <- c(a = 1)
x + 1
2L * 3L
7L / 2L
7L - 2.5
TRUE + TRUE
TRUE < 0.5
3 >= 3L
1/0 - 1/0
NA + 1
NA < 1
4611686018427387904 * 2L
z <- 1:3
z[2] + {z[2] <- 10L; z[2]}
w <- 5
w - {w <- 7; w}
f <- function(a, b) a * b + a
f(2, {3})
f(1:2, 3)
