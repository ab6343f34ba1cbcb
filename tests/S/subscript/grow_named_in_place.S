x <- c(a = 1); for (i in 2:6) x[i] <- i * 10; names(x); sum(x); x[[6]]
x <- c(a = 1); x[2:3] <- c(b = 2, c = 3); names(x)
x <- c(a = 1); for (i in 2:4) x[i] <- c(nm = i); z <- paste("junk", 1:50); names(x)
x <- c(a = 1, b = 2); y <- x; for (i in 3:5) x[i] <- i; names(y); sum(y); names(x); sum(x)
f <- function() { x <- c(a = 1); for (i in 2:4) x[i] <- i; list(names(x), sum(x)) }
f()
"app<-" <- function(x, value) { x[length(x) + 1] <- value; x }
x <- c(a = 1, b = 2); y <- x; app(x) <- 3; app(x) <- 4; names(x); sum(x); names(y); sum(y)
x <- c(a = 1, b = 2); x["c"] <- 3; x["a"] <- 9; names(x); sum(x)
x <- c(a = 1L, b = 2L); for (i in 3:5) x[i] <- i / 2; sum(x); names(x)
