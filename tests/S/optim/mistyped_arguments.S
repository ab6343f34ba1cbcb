# optimize, uniroot and sample given arguments of the wrong kind: the error
# names the call typed and the argument.
f <- function(x) (x - 1)^2
optimize(f, "a")
optimize(f, list(0, 2))
optimize(f, c(0, 2), maximum = NULL)
optimize(f, lower = "0", upper = 2)
uniroot(f, quote(i))
uniroot(f, c(0, NA))
sample(5, 2, replace = list())
sample(5, 2, replace = NA)
