# oldClass, unclass, inherits and the method a class vector would choose
x <- 1:3
class(x) <- c("b", "a")
oldClass(x)
oldClass(1:3)
unclass(x)
inherits(x, "a")
inherits(x, "zz")
inherits(x, c("zz", "b", "a"), which = T)
.Call("s_old_method_class", "print", c("zz", "shown"))
print.shown <- function(x, ...) cat("shown\n")
.Call("s_old_method_class", "print", c("zz", "shown"))
.Call("s_old_method_class", "print", NULL)
.Call("s_old_method_class", "nothing", "zz")
# a permanent assignment of a classed value goes to its "<<-" method
"<<-.logged" <- function(x, value) {
	cat("storing", deparse(x), "\n")
	assign(deparse(x), unclass(value), where = 1)
}
lg <- 4
class(lg) <- "logged"
kept <- lg
kept
