# Design matrices: intercept, contrasts, indicators, interactions, the
# "assign" and "contrasts" attributes, missing factor levels.
d <- data.frame(y = c(1, 2, 3, 4, 5, 6), f = factor(c("a", "b", "c", "a", "b", "c")),
	x = c(1, 2, 3, 4, 5, 6))
m <- model.matrix(y ~ f, d)
m
attr(m, "assign")
attr(m, "contrasts")
oldClass(m)
attr(m, "term.labels")
attr(m, "order")
m <- model.matrix(y ~ f - 1, d)
dimnames(m)[[2]]
attr(m, "contrasts")
model.matrix(y ~ f:x, d)
attr(model.matrix(y ~ x, d), "contrasts")
dimnames(model.matrix(y ~ x, d))[[2]]
x <- factor(c("x1", "x2", "x1"))
z <- c(1, 2, 3)
dimnames(model.matrix(z ~ x - 1))[[2]]
g <- structure(c(1, NA, 3, 1, 2, 3), levels = c("a", "b", "c"), class = "factor")
model.matrix(y ~ g * x, data.frame(y = 1:6, g = g, x = 1:6), na.action = function(x) x)
h <- factor(c("a", "b", "c", "a", "b", "c"))
h[[2]] <- 7
model.matrix(y ~ h, data.frame(y = 1:6, h = h))
.C("S_set_fix_bug48005", -1)[[1]]
.C("S_set_fix_bug48005", -1)[[1]]
# A factor's own contrasts, and the contrasts argument (a character
# component is ignored as a specification).
attr(d$f, "contrasts") <- matrix(c(1, 0, 0, 0, 1, 0), 3, 2)
model.matrix(y ~ f, d)[1:3, ]
model.matrix(y ~ f, d, contrasts = list(f = c("p", "q")))[1:3, ]
e <- d
e$f <- ordered(c("a", "b", "c", "a", "b", "c"))
round(model.matrix(y ~ f, e)[1:3, ], 4)
.Internal(model.matrix(1, 2, 3, 4, 5), "do_model_matrix", T, 0)
