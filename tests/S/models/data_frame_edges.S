# Data frames, their matrices and the missing-value actions at their
# edges.  Expected values are worked by hand (data_frame_edges.py beside
# this file gives the same with pandas).
# A name given twice keeps both variables.
d <- data.frame(x = 1:3, x = 4:6, y = 7:9, x = 0)
names(d)
d$x.1
# Short variables are recycled when their length divides the rows; other
# lengths are refused.
data.frame(x = 1:6, y = 1:2)$y
data.frame(x = 1:3, y = 1:2)
data.frame(x = 1:3, y = numeric(0))
data.frame(x = 1:3, row.names = c("a", "b"))
# A matrix gives one variable per column, a data frame its variables and
# its row names.
m <- matrix(1:6, 3)
names(data.frame(m, k = 3:1))
names(data.frame(w = matrix(1:4, 2, dimnames = list(NULL, c("p", "q")))))
e <- data.frame(data.frame(a = 1:2, row.names = c("r", "s")), b = c("u", "v"))
names(e)
attr(e, "row.names")
# 0 rows.
z <- data.frame(x = numeric(0), s = character(0))
names(z)
attr(z, "row.names")
dim(as.matrix(z))
dim(as.matrix(data.frame()))
# Mixed columns: a factor gives its level texts, characters make the
# matrix character, logicals go with numbers.
as.matrix(data.frame(a = 1:3, f = factor(c("u", "v", "u")), s = c("p", "q", "r")))
as.matrix(data.frame(a = c(1.5, 2), b = c(T, F)))
# The missing-value actions.
na.fail(data.frame(a = 1:3))$a
na.fail(data.frame(a = c(1, NA)))
n <- na.omit(data.frame(a = c(1, NA, 3), b = c(4, 5, NA), f = factor(c("u", "v", "w"))))
oldClass(n)
attr(n, "row.names")
n$a
n$f
na.omit(c(1, NA, 3))
na.omit(matrix(c(1, NA, 3, 4, 5, 6), 3))
# A model frame through na.omit keeps its class and terms.
mf <- model.frame(y ~ x, data.frame(y = c(1, 2, NA, 4), x = 1:4), na.action = na.omit)
oldClass(mf)
attr(mf, "row.names")
inherits(attr(mf, "terms"), "terms")
# A frame's dimensions are its rows and its variables (as pandas' shape):
# 3 rows and 2 variables; a model frame and an empty frame likewise.
d <- data.frame(a = 1:3, b = c("x", "y", "z"))
dim(d)
c(nrow(d), ncol(d))
dim(model.frame(~ a, data = d))
dim(data.frame())
dim(na.omit(data.frame(a = c(1, NA, 3), b = 4:6)))
