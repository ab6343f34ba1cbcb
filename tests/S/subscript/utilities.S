identical(1:3, 1:3)
identical(c(1.5, 2), c(1.5, 3))
identical(list(1, "a"), list(1, "a"))
identical(list(1, "a"), list(1, "b"))
identical(c(a = 1), c(b = 1))
sink("out.txt")
1:3
sink()
sink()
a <- array(1:24, c(2, 3, 4))
b <- aperm(a, c(3, 1, 2))
dim(b)
b[, 2, 3]
a[2, 3, ]
m <- matrix(c(1.5, 2, 3, 4, 5, 6), 2, dimnames = list(c("a", "b"), c("x", "y", "z")))
aperm(m)
aperm(matrix(c(T, F, F, T, T, T), 2))
aperm(1:3)
aperm(a, c(1, 1, 2))
y <- 1:2
names(y) <- c("a", "b")
identical(y, eval(parse(text = deparse(y))))
m <- matrix(1:4, 2)
identical(m, eval(parse(text = deparse(m))))
z <- 1:3
attr(z, "foo") <- "bar"
attr(eval(parse(text = deparse(z))), "foo")
structure()
