# The sigma-restriction design matrix: sum-to-zero or indicator coding,
# empty cells dropped from products, column products, and the checks.
d <- data.frame(y = 1:6, f = factor(c("a", "b", "c", "a", "b", "c")))
mf <- model.frame(y ~ f, d)
z <- sigma.model.matrix(mf, T)
z$X
names(z)
z$termIndicies
z$formula
z$variables
z$termsTable
sigma.model.matrix(mf, F)$X
m <- model.frame(y ~ f - 1, d)
sigma.model.matrix(m, T)$X
e <- data.frame(y = 1:5, a = factor(c("p", "p", "q", "q", "q")), b = factor(c("u", "v", "u", "u", "v")))
sigma.model.matrix(model.frame(y ~ a + b + a:b, e), F)$X
e2 <- data.frame(y = 1:4, a = factor(c("p", "p", "q", "q")), b = factor(c("u", "v", "u", "u")))
sigma.model.matrix(model.frame(y ~ a + b + a:b, e2), F)$X
# b enters a:b as a variable coded by contrasts: the empty cell (q, v) goes.
z <- sigma.model.matrix(model.frame(y ~ a + a:b, e2), F)
z$X
z$termIndicies
sigma.model.matrix(model.frame(y ~ a + a:b, e2), T)$X
column.prods(c(1, 2, 3), matrix(c(1, 2, 3, 4, 5, 6), 3, 2))
column.prods(c(1, 2, 3), matrix(c(1, 2, 3, 4, 5, 6), 3, 2), 2)
column.prods(c(1, 2), matrix(c(1, 2, 3, 4, 5, 6), 3, 2))
column.prods(NULL, 1)
t <- attr(mf, "terms")
attr(t, "factors") <- matrix(1, 1, 1, dimnames = list("y", "f"))
attr(mf, "terms") <- t
sigma.model.matrix(mf, T)
sigma.model.matrix(1, T)
sigma.model.matrix(mf, "a")
