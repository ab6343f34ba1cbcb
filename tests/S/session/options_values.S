o <- options(digits = 3)
o
pi
options(o)
pi
options("digits")
options("width", "nothere")
f <- function() { old <- options(digits = 4); on.exit(options(old)); print(pi) }
f()
pi
g <- function() { on.exit(cat("")); print(1) }
g()
k <- function() { on.exit(cat("bye\n")); 7 }
k()
options(digits = 5, width = 60)
options(c("digits", "width"))
