# as.integer and as.double among .C's arguments, and .C as the operand of
# [[: the function is looked up at each call, so a definition of the user's
# own (global, local, a formal) is the one called; errors name the call.
v <- c(1, 2, 3)
f <- function(v, k) .C("dscal_", as.integer(length(v)), as.double(k), as.double(v), as.integer(1))[[3]]
f(v, 2)
f(c(0.5, 4), 3)
.C("dscal_", as.integer(2), as.double(3), as.double(c(1, 2)), as.integer(1))
# a global definition, seen at once and gone again with rm
as.double <- function(x) { cat("mine\n"); x + 0.5 }
f(c(1, 2), 3)
as.double <- function(x) stop("no coercion here")
f(c(1, 2), 3)
rm(as.double)
f(c(1, 2), 3)
# a local one, and a formal holding one
h <- function(v) {
  as.double <- function(x) x * 10 + 0.5
  .C("dscal_", as.integer(length(v)), as.double(2), as.double(v), as.integer(1))[[3]]
}
h(c(1, 2))
k <- function(as.double) .C("dscal_", as.integer(2), as.double(3), as.double(c(1, 2)), as.integer(1))[[3]]
k(function(x) x + 0.25)
# an operand that is not there, and one that cannot be coerced
g <- function() .C("dscal_", as.integer(nothere), as.double(2), as.double(c(1, 2)), as.integer(1))
g()
"after"
.C("dscal_", as.integer(2), as.double("a"), as.double(c(1, 2)), as.integer(1))
"after"
.C("dscal_", as.integer(2), as.double(2), as.double(c(1, 2)), as.integer(1, 2))
# .C(...)[[k]]: a routine that is not there, an error in an operand, and a
# global .C of the user's own, seen at once and gone again with rm
.C("nosuch_", as.integer(1))[[1]]
"after"
e <- function(v) .C("dscal_", as.integer(2), as.double(v), as.double(c(1, 2)), as.integer(1))[[3]]
e("b")
e(4)
.C <- function(...) list("own", 5)
e(4)
rm(.C)
e(4)
# the same call evaluated from frames with and without a definition of the
# user's own, and after a global one came and went: what the last look-up
# of the call found is used again only while no name table or search list
# changed
g <- function(v, local) { if (local) as.double <- function(x) x + 0.5; .C("dscal_", as.integer(1), as.double(2), as.double(v), as.integer(1))[[3]] }
g(1, F)
g(1, T)
g(1, F)
for (i in 1:3) print(g(i, i == 2))
as.integer <- function(x) stop("mine")
g(1, F)
rm(as.integer)
g(1, F)
