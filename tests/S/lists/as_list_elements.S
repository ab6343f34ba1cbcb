# as.list of an atomic vector: a component of length one for each element,
# of the vector's mode and holding that element, at every length (runs
# longer than a bucket of headers, longer than the blocks kept from earlier
# calls), at the top level and in functions called again and again.
same <- function(x) {
  l <- as.list(x)
  ok <- is.list(l) && length(l) == length(x)
  for (i in seq(along = x)) {
    c <- l[[i]]
    ok <- ok && length(c) == 1 && mode(c) == mode(x) && identical(c, x[i])
  }
  ok
}
lens <- c(0, 1, 2, 4, 5, 74, 75, 76, 150)
for (n in lens) {
  i <- seq(length = n)
  cat(n, same(i), same(i > n / 2), same(i / 7), same(paste("e", i, sep = "")),
      same(i * (1 + 2i)), "\n")
}
# missing values and special numbers keep their kind
l <- as.list(c(T, NA, F))
c(l[[1]], is.na(l[[2]]), l[[3]])
l <- as.list(c(1L, NA, -3L))
c(l[[1]], is.na(l[[2]]), l[[3]])
l <- as.list(c(1.5, NA, NaN, Inf, -Inf, -0.25))
c(l[[1]], is.na(l[[2]]), is.nan(l[[3]]), l[[4]] == Inf, l[[5]] == -Inf, l[[6]])
l <- as.list(c(1+2i, -3i))
c(l[[1]], l[[2]], is.complex(l[[1]]))
# strings of a vector that goes away: the components keep their texts (they
# had pointed into the texts given back with the vector), and so does a
# character vector made from such components
l <- as.list(c("a", "bc", ""))
c(l[[1]] == "a", l[[2]] == "bc", nchar(l[[3]]))
as.list(paste("e", 1:3))[[3]]
f <- function() as.list(paste("e", 1:3))
f()[[3]]
unlist(f())
as.character(as.list(paste("e", 1:3)))
u <- as.character(as.list(paste("w", 1:3)))
u
k <- function() as.character(as.list(paste("v", 4:6)))
k()
# in a function: a long list made where no blocks are kept yet, then again
# where its first call's blocks came back; every call's list is whole, and
# what a call returns keeps its values while later calls reuse the storage
f <- function(n, k) {
  l <- as.list(seq(length = n) + k)
  s <- 0
  for (i in seq(length = n)) s <- s + l[[i]]
  list(s = s, first = l[[1]], last = l[[n]], l = l)
}
r <- f(2000, 0)
for (k in 1:2) r2 <- f(2000, k)
c(r$s, r$first, r$last, r2$s, r2$first, r2$last)
c(r$l[[1234]], r2$l[[1234]], length(r$l), length(r2$l))
# lengths running across the end of a bucket at every offset
g <- function(m) {
  ok <- TRUE
  for (k in 1:m) {
    l <- as.list(k:1)
    ok <- ok && length(l) == k && l[[1]] == k && l[[k]] == 1
  }
  ok
}
g(160)
# the components are the list's own: changing one changes neither the
# vector nor a copy of the list, and the other way round
x <- c(10, 20, 30)
l <- as.list(x)
m <- l
l[[2]] <- -1
x[3] <- 99
c(unlist(l), unlist(m), x)
h <- function() {
  x <- c(4L, 5L, 6L)
  l <- as.list(x)
  x[1] <- 0L
  l[[3]] <- l[[3]] + 1L
  list(x, l)
}
v <- h()
for (k in 1:10) h()
c(v[[1]], unlist(v[[2]]))
