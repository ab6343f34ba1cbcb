# A function's value is its body's value: an exit action that changes or
# reassigns the variable the value came from leaves the value as it was.
oc <- function() { s <- 0; on.exit(s <- s + 1); s }
oc()
x <- oc(); x + 1
oc <- function() { s <- 0; on.exit(s[1] <- 3); s }
oc()
oc <- function() { s <- c(0, 1); on.exit(s <- s + 1); s }
oc()
oc <- function() { s <- "a"; on.exit(s[2] <- "b"); s }
oc()
oc <- function() { s <- 1:3; on.exit(attr(s, "u") <- 1); s }
attributes(oc())
oc <- function() { m <- matrix(1:4, 2); on.exit(dim(m) <- NULL); m }
dim(oc())
oc <- function() { l <- list(a = 1:3, b = "x"); on.exit({ l$a[2] <- 99L; l[[2]] <- "y" }); l }
oc()
oc <- function() { l <- list(a = list(b = 1:3)); on.exit(l$a$b[1] <- 0L); l }
oc()$a$b
oc <- function() { l <- list(a = 1:3, b = "x"); on.exit(l <- NULL); l }
z <- oc(); z$a
oc <- function() { f <- function(x) x + 1; on.exit(f <- NULL); f }
oc()(1)
oc <- function(x) { on.exit(x[1] <- 0); x }
y <- c(5, 6); oc(y); y
oc <- function() { s <- 0; on.exit(s <- s + 1); invisible(s) }
oc()
print(oc())
# one action a pass of a loop, added up
oc <- function() { s <- 0; for (i in 1:4) { on.exit(s <- s + 1, add = T); s <- s + i }; s }
oc()
for (i in 1:3) { r <- (function() { s <- i; on.exit(s <- s * 100); s })(); print(r) }
# what the actions print still sees the variable's last value
oc <- function() { s <- 5; on.exit(cat("s is", s, "\n")); s <- s * 2; s }
oc()
