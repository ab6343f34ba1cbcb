# The tags a compiled routine sees are those written in the call, or those
# carried through "..." from a tagged actual, never the name a value is bound
# to: a formal or a member of "..." used before, a local or a global variable.
f <- function(x) { x; .Internal(list(x), "S_list", T, 1) }
names(f(1))
names(f(c(1, 2)))
g <- function(x) { x; .Internal(list(x, b = x), "S_list", T, 1) }
names(g(1))
y <- 3
h <- function() .Internal(list(y), "S_list", T, 1)
names(h())
l <- function() { z <- 4; .Internal(list(z, z = z), "S_list", T, 1) }
names(l())
k <- function(...) { n <- length(list(...)); .Internal(list(...), "S_list", T, 1) }
names(k(1, b = 2))
m <- function(...) if(length(list(...)) > 0) .Internal(list(...), "S_list", T, 1) else NULL
names(m(1, 2))
names(m(a = 1, 2))
