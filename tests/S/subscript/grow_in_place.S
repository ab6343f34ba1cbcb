x <- numeric(0); for (i in 1:50) x[i] <- i * i; length(x); sum(x); x[c(1, 50)]
x <- c(1, 2, 3); y <- x; x[5] <- 9; y; x
x <- 1:3; for (i in 4:6) { y <- x; x[i] <- i }; y; x
x <- numeric(0); for (i in 1:10) x[i] <- i; y <- x; x[11] <- 11; length(y); y[11] <- 0; x[11]; y[11]
"app<-" <- function(x, value) { x[length(x) + 1] <- value; x }
x <- c(1, 2); y <- x; app(x) <- 3; app(x) <- 4; x; y
"fill<-" <- function(x, value) { for (k in 1:value) x[length(x) + 1] <- k; x[1] <- -1; x }
x <- c(5, 6); y <- x; fill(x) <- 20; length(x); sum(x); y
h <- function(v) { for (i in 1:10) v[length(v) + 1] <- i; v }
x <- c(100, 200); z <- h(x); x; length(z); sum(z)
k <- function(n) { x <- integer(0); for (i in 1:n) x[i] <- i; x }
r <- k(20); length(r); sum(r)
x <- c(2L, 1L, 3L); x[x] <- c(10L, 20L, 30L); x
x <- c(2L, 5L, 3L); x[x] <- c(10L, 20L, 30L); x
x <- c(1, 2); x[5] <- 5; x
x <- 1:3; x[5] <- 2.5; x
s <- c("a", "b"); t <- s; for (i in 3:6) s[i] <- paste("s", i, sep = ""); s; t
l <- list(a = c(1, 2), b = "q"); for (i in 3:6) l$a[i] <- i; l$a
