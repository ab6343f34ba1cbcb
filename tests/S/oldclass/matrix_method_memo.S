# m[, j] of a matrix in a loop finds no method for "[" many times over; a
# method defined afterwards, in whatever way, is found from its first call
m <- matrix(1:6, 2)
f <- function(m, k) { for (i in 1:k) z <- m[, 2]; z }
f(m, 3)
"[.matrix" <- function(x, ...) "matrix method"
f(m, 3)
m[, 1]
rm("[.matrix")
f(m, 3)
# defined and removed within one top-level expression
{
	print(f(m, 2))
	"[.matrix" <- function(x, ...) "inner method"
	print(f(m, 2))
	rm("[.matrix")
	print(f(m, 2))
}
# assigned to the working database, then removed
f(m, 2)
assign("[.matrix", function(x, ...) "stored method", where = 1)
f(m, 2)
remove("[.matrix", where = 1)
f(m, 2)
# a default method, then removed
"[.default" <- function(x, ...) "default method"
f(m, 2)
rm("[.default")
f(m, 2)
# a class of its own for the matrix: its method, then none again
mc <- m
class(mc) <- "mine"
"[.mine" <- function(x, ...) "mine method"
for (k in 1:2) print(mc[, 1])
rm("[.mine")
for (k in 1:2) print(unclass(mc[, 1]))
f(m, 2)
# a method defined in a function's own frame, while the loop runs
g <- function(m) { a <- f(m, 2); "[.matrix" <- function(x, ...) "local method"; b <- m[, 1]; c(a, b, f(m, 2)) }
g(m)
f(m, 2)
# the replacement finds its method too
"[<-.matrix" <- function(x, ..., value) "replacement method"
m2 <- m
m2[1, 1] <- 0L
m2
rm("[<-.matrix")
m3 <- m
for (k in 1:2) m3[1, k] <- 0L
m3
