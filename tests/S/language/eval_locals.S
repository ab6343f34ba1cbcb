# eval() in the caller's frame (TRUE), the top level (FALSE, 0), a frame by
# number, a list or a data frame; an NA local is refused like an NA frame
# number, and numbers beyond the frames in use are refused.
y <- "top"
f <- function() { y <- "caller"; c(eval(quote(y), TRUE), eval(quote(y), FALSE), eval(quote(y), 0)) }
f()
g <- function() { y <- "frame 2"; eval(quote(y), 2) }
g()
f <- function() { y <- "caller"; eval(quote(y), NA) }
f()
eval(quote(y), as.integer(NA))
eval(quote(a * b), list(a = 2, b = 3))
eval(quote(a + b), data.frame(a = 1:3, b = c(10, 20, 30)))
eval(quote(1 + 1), 99)
eval(quote(1 + 1), Inf)
eval(quote(1 + 1), NaN)
