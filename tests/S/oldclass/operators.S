# Operators and internal routines dispatch on classed arguments
a <- 5
class(a) <- "money"
"+.money" <- function(e1, e2) { cat(.Generic, paste(.Method, collapse = "|"), .Class, "\n"); unclass(e1) + unclass(e2) }
a + 1
1 + a
a + a
# the group method serves the other operators
Ops.money <- function(e1, e2) {
	cat("Ops:", .Generic, .Group, paste(.Method, collapse = "|"), "\n")
	if(missing(e2)) get(.Generic)(unclass(e1)) else get(.Generic)(unclass(e1), unclass(e2))
}
a * 2
- a
Math.money <- function(x, ...) { cat("Math:", .Generic, .Group, "\n"); NextMethod() }
unclass(exp(a))
# a direct method of one argument wins over the group method of the other
b <- 2
class(b) <- "cent"
"*.cent" <- function(e1, e2) paste(.Method, collapse = "|")
a * b
# two different direct methods: a warning, and the operator runs without one
p <- 1
class(p) <- "pound"
"+.pound" <- function(e1, e2) "pound"
a + p
# internal routines with methods
length.money <- function(x) 99
length(a)
"[.money" <- function(x, i) { cat("[.money\n"); unclass(x)[i] }
a[1]
"$.money" <- function(x, name) paste("field", name)
a$cents
# built-in replacements look for a method too (group "Replace")
"[<-.money" <- function(x, i, value) { cat("[<-.money", .Generic, .Class, "\n"); y <- unclass(x); y[i] <- value * 100; y }
a[1] <- 7
a
