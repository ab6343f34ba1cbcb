# format() gives every element as a text of one width, the widest
# element's: numbers right-justified in the notation print gives the
# vector, texts padded after them without quotes; names, dim and dimnames
# are kept.
format(c(1, 10, 100.5))
format(pi, digits = 3)
format(c(1e10, 1e-10))
format(c(0.99999995, 9.9999999))
format(c("a", "bbb"))
format(c(TRUE, FALSE, NA))
format(c(a = 1.5, b = -2))
format(matrix(c(1, 22, 333, 4444), 2))
format(factor(c("lo", "hi", "lo")))
format(c(Inf, -Inf, NaN, NA, 0, -0))
format(1:3)
format(NULL)
format(list(1))
