f <- function(x, y = 2) {
  z <- x + y
  if (z > 1) z else -z
}
f
g <- function(x) x + y
g
h <- function(a, ...) g(a, ...)
h
k <- function(n) {
  # count down
  for (i in n:1) if (i %% 2 == 0) next
  while (n > 0) n <- n - 1
  repeat break
  x[[1]]$b@c <- list(a = 1, "b c" = -2.5)
  x
}
m <- function(a) {
  if (a) {
    b
  }
  c
}
m
k
