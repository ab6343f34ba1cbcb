x <- "AbC"
casefold(x)
casefold(x, upper = T)
x
