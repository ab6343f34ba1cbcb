# I() keeps arithmetic inside a formula: its argument is one variable,
# evaluated as written (squares and products worked out by hand).
d <- data.frame(y = c(1, 2, 3, 4), x = c(1.5, 2, 3, -1))
model.matrix(y ~ x + I(x^2) + I(x - 1):x, d)
attr(terms(y ~ I(a + b) + a*b), "term.labels")
