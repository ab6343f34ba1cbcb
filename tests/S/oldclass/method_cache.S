# the method a subscript or a Math function finds follows every change of
# what the method names stand for and of the object's class
x <- c(10, 20, 30)
class(x) <- "baz"
for (i in 1:2) print(unclass(x[2]))
"[.baz" <- function(x, i) "baz method"
for (i in 1:2) print(x[2])
rm("[.baz")
for (i in 1:2) print(unclass(x[2]))
# defined and removed within one top-level expression
{
	print(unclass(x[3]))
	"[.baz" <- function(x, i) "inner method"
	print(x[3])
	rm("[.baz")
	print(unclass(x[3]))
}
unclass(x[1])
# assigned to the working database, then removed
assign("[.baz", function(x, i) "stored method", where = 1)
x[1]
remove("[.baz", where = 1)
unclass(x[1])
# a method of a later class, then one of an earlier class
y <- c(a = 1, b = 2)
class(y) <- c("first", "second")
"[.second" <- function(x, i) "second method"
y["b"]
{
	print(y["b"])
	"[.first" <- function(x, i) "first method"
	print(y["b"])
}
y["b"]
rm("[.first")
y["b"]
# the class attribute changed between calls
"[.other" <- function(x, i) "other method"
z <- c(a = 1, b = 2)
for (k in c("baz", "other", "baz")) {
	class(z) <- k
	print(z["a"])
}
unclass(z)["a"]
# a group method, defined and removed
m <- 4
class(m) <- "mm"
unclass(exp(m))
Math.mm <- function(x, ...) "math method"
exp(m)
exp.mm <- function(x) "exp method"
exp(m)
log(m)
rm("exp.mm", "Math.mm")
unclass(exp(m))
