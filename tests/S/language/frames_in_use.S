# clear.frame() refuses every frame an evaluation is still running in, also
# one no longer on the chain of parents because its child frame was given
# to another parent; frames made with new.frame() can be cleared.
gave <- function() { n <- new.frame(list(a = 1)); give.frame(n); eval(quote(clear.frame(2)), n); "not reached" }
gave()
cat("the session goes on\n")
kept <- function() { x <- 1:3; n <- new.frame(list(a = 1)); give.frame(n); eval(quote(clear.frame(2)), n); x }
kept()
inside <- function() { n <- new.frame(list(a = 1)); eval(quote(clear.frame(n)), list(n = n)); eval(quote(a), n) }
inside()
self <- function() { n <- new.frame(list(a = 1)); eval(substitute(clear.frame(n), list(n = n)), n) }
self()
chain <- function() { h <- function() clear.frame(2); h() }
chain()
made <- function() { n <- new.frame(list(a = 1)); m <- new.frame(list(b = 7)); clear.frame(n); eval(quote(b), m) }
made()
# Frame numbers beyond the range of 32 bits are named as given.
eval(quote(1 + 1), -1e10)
eval(quote(1 + 1), -2^33)
eval(quote(1 + 1), -2^31)
