# With the internal checks on, ordinary work runs as without them and says
# nothing: a replacement at the top level and in a function, lists, c() and
# cat(); the checks stay on.
options(check = T)
x <- list(a = 1); x$b <- 2
names(x)
f <- function(v) { v$c <- 3; v[["d"]] <- list(4); names(v) }
f(x)
y <- c(1, 2); cat(y, "\n")
l <- list(1, "a", list(T))
length(l[[3]])
z <- 1:3; z[2] <- 10L; z
options("check")
