# One-argument quick-call wrappers whose routines hand back or build on
# their argument list, called many times in a row in the same frame: each
# call has a list of its own, and values made by earlier calls hold.
l1 <- function(x) .Internal(list(x), "S_list", T, 1)
ab <- function(x) .Internal(abs(x), "do_math", T, 101)
id <- function(x) .Internal(invisible(x), "S_invisible", T, 0)
r <- list()
for (i in 1:4) r[[i]] <- l1(i * 10)
r
f <- function(n) { out <- list(); for (j in 1:n) out[[j]] <- l1(c(j, -j)); out }
f(3)
# a list handed back, changed while more calls run
g <- function() { a <- l1(1); b <- l1(2); a[[1]] <- 5; c1 <- l1(3); list(a, b, c1) }
g()
# the three kinds in turn in one loop
h <- function() { s <- 0; keep <- list(); for (k in 1:5) { keep[[k]] <- l1(k); s <- s + ab(-k) + id(k) }; list(s, keep[[2]], keep[[5]]) }
h()
h()
