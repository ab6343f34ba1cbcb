# NextMethod along the class vector c("b", "a") and on to the default
f <- function(x, ...) UseMethod("f")
f.b <- function(x, ...) { cat("f.b:", .Class, "\n"); NextMethod() }
f.a <- function(x, ...) { cat("f.a:", .Class, "| previous:", attr(.Class, "previous"), "\n"); NextMethod() }
f.default <- function(x, ...) { cat("f.default:", .Class, "| previous:", attr(.Class, "previous"), "\n"); .Class }
y <- 1:2
class(y) <- c("b", "a")
k <- f(y)
attr(attr(k, "previous"), "previous")
# arguments given to NextMethod replace those of their tag or are added
g <- function(x, ...) UseMethod("g")
g.a <- function(x, y = 1, ...) { cat("g.a y =", y, "\n"); NextMethod(y = y * 10, z = "new") }
g.default <- function(x, y = 1, ...) { cat("g.default y =", y, "\n"); list(...) }
z <- 5
class(z) <- "a"
g(z, y = 2)
# past the last method the internal routine itself runs
length.a <- function(x) { cat("length.a\n"); NextMethod() }
length(z)
"[.a" <- function(x, i) { cat("[.a\n"); NextMethod() }
z2 <- c(10, 20, 30)
class(z2) <- "a"
unclass(z2[2:3])
# errors
h <- function(x) UseMethod("h")
h.a <- function(x) NextMethod("nosuch")
h(z)
NextMethod()
