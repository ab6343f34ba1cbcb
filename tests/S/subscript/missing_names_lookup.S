x <- c(a = 1, b = 2, c = 3)
for (i in 1:40) y <- x[c("b", "zz")]
y
names(y)
x[c("a", "b", "c", "zz")]
names(x[c("zz", "yy")])
for (i in 1:40) x["nope"]
names(x); sum(x)
f <- function(v) { w <- v[c("c", "missing")]; list(names(w), w[[1]]) }
f(x)
