# A function redefined or removed while a call of it runs: the calls already
# open go on with the definition they started with, and Recall calls that
# one again; the next call from outside finds the new definition.
rd <- function(n) { if (n == 2) rd <<- function(n) -100; if (n <= 0) 0 else n + Recall(n - 1) }
rd(4)
rd(3)
rd <- function(n) { if (n == 2) assign("rd", function(n) -1, where = 1); if (n <= 0) 0 else n + Recall(n - 1) }
rd(2)
rd(2)
rd <- function(n) { if (n == 1) remove("rd"); if (n <= 0) 0 else n * 10 + Recall(n - 1) }
rd(3)
exists("rd")
# the body goes on after the redefinition, and the value is the old body's
g <- function(x) { g <<- 0; s <- 0; for (i in 1:200) s <- s + i * x; list(s, nargs()) }
g(2)
g
