# Replacements in loops.  The call and argument list a built-in replacement
# is made with are let go after it; what a replacement function or an
# old-style method is given stays theirs.
x <- numeric(5)
for (i in 1:5) x[i] <- i * i
x
f <- function(n) { v <- integer(n); for (i in 1:n) v[i] <- n - i; v }
f(4)
m <- matrix(0, 2, 3)
for (i in 1:2) for (j in 1:3) m[i, j] <- 10 * i + j
m[2, ]
m[, 3]
l <- list()
for (k in 1:3) l[[k]] <- c("a", "b", "c")[k]
unlist(l)
y <- c(a = 1, b = 2)
for (k in 1:2) names(y)[k] <- paste("n", k, sep = "")
names(y)
z <- list(p = 1)
for (k in 1:3) z$p <- z$p + k
z$p
"second<-" <- function(x, value) { x[2] <- value; attr(x, "how") <- substitute(value); x }
w <- c(1, 2, 3)
for (k in 1:2) second(w) <- k * 100
w[2]
mode(attr(w, "how"))
length(attr(w, "how"))
"[<-.tag" <- function(x, i, value) { y <- unclass(x); y[i] <- value * 2; class(y) <- "tag"; y }
tg <- c(1, 1, 1)
class(tg) <- "tag"
for (k in 1:3) tg[k] <- k
unclass(tg)
