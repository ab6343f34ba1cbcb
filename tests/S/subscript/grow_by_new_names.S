x <- c(a = 1); for (i in 1:30) x[paste("n", i, sep = "")] <- i; length(x); sum(x); names(x)[c(1, 2, 31)]; x[["n17"]]
z <- paste("junk", 1:300); names(x)[c(2, 31)]
x <- c(a = 1, b = 2); y <- x; x["c"] <- 3; names(y); names(x); x[["c"]]
f <- function() { v <- c(p = 1); for (k in c("q", "r", "s")) v[k] <- nchar(k); list(names(v), sum(v)) }
f()
x <- c(a = 1, b = 2); x[c("b", "new1", "new2")] <- c(20, 30, 40); names(x); sum(x)
x <- c(a = 1, b = 2); x[c("u", "u")] <- c(5, 6); names(x); x[[3]]
