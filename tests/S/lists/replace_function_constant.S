# l[[i]] <- c in a function, c a constant number written over a component
# that the list holds alone, and every case beside it that must take the
# general way: copies and shared components keep what they had, modes and
# bits go with the value, subscripts of each kind, errors part way.
# a list nothing else holds: each component written in its place, then a
# copy taken after the loop keeps what it had while the list changes again
p <- function(n) {
  l <- as.list(1:n)
  for (i in 1:n) l[[i]] <- 0.5
  for (i in seq(2, n, by = 2)) l[[i]] <- TRUE
  l[[n]] <- 7L
  after <- l
  l[[1]] <- 2.25
  cat(sum(unlist(l)), sum(unlist(after)), storage.mode(l[[1]]), storage.mode(l[[2]]),
      storage.mode(l[[n]]), storage.mode(after[[1]]), "\n")
  l
}
q <- p(10)
cat(unlist(q), "\n")
# copies of the list before and part way, a component held by a name
f <- function(n) {
  l <- as.list(1:n)
  before <- l
  held <- l[[3]]
  mid <- NULL
  for (i in 1:n) { l[[i]] <- 0; if (i == 2) mid <- l }
  cat(unlist(l), "|", unlist(before), "|", unlist(mid), "|", held, "\n")
  l
}
r <- f(5)
cat(length(r), unlist(r), "\n")
# the returned list is the caller's own: changed again at the top level
r[[1]] <- 9
cat(unlist(r), "\n")
# constants of each mode over components of each mode; the bits as written
g <- function() {
  l <- list(1L, 2, TRUE, 4L, 5, 6)
  l[[1]] <- 2.5
  l[[2]] <- 7L
  l[[3]] <- 3
  l[[4]] <- FALSE
  l[[5]] <- NA
  l[[6]] <- 4.9e-324
  cat(storage.mode(l[[1]]), storage.mode(l[[2]]), storage.mode(l[[3]]), storage.mode(l[[4]]),
      storage.mode(l[[5]]), storage.mode(l[[6]]), "\n")
  cat(l[[1]], l[[2]], l[[3]], l[[4]], is.na(l[[5]]), l[[6]] > 0, l[[6]] / 2 == 0, "\n")
  l[[1]] <- 1e308
  l[[6]] <- 0.0
  l[[2]] <- -2L
  l[[3]] <- NA
  cat(l[[1]] * 10, l[[2]], is.na(l[[3]]), storage.mode(l[[3]]), 1/l[[6]], "\n")
}
g()
# subscripts: a whole double, a constant, a name holding a position, names
h <- function() {
  l <- as.list(c(10, 20, 30, 40))
  names(l) <- c("a", "b", "c", "d")
  for (i in c(1, 3)) l[[i]] <- -1
  l[[2]] <- 5
  j <- 4L
  l[[j]] <- 8L
  l[["b"]] <- 6
  cat(names(l), unlist(l), "\n")
  l[[5]] <- 1
  cat(length(l), names(l)[5] == "", "\n")
}
h()
# the list an argument: the caller's list and a name on a component stay
u <- as.list(c(1, 2, 3))
keep <- u[[2]]
a1 <- function(z, k) { for (i in 1:k) z[[i]] <- 0; z }
w <- a1(u, 2)
cat(unlist(w), "|", unlist(u), "|", keep, "\n")
# components that are not plain numbers of length one go the general way
k <- function() {
  l <- list(c(1, 2), structure(3, note = "n"), list(4), "e", 1i, NULL)
  l[[1]] <- 0
  l[[2]] <- 0
  l[[3]] <- 0
  l[[4]] <- 0
  l[[5]] <- 0
  l[[6]] <- 0
  cat(length(l), unlist(l), is.null(attr(l[[2]], "note")), "\n")
}
k()
# NULL deletes; a value of another kind replaces the component
d <- function() {
  l <- as.list(1:4)
  l[[2]] <- NULL
  l[[2]] <- 0
  l[[1]] <- "s"
  l[[3]] <- list(1, 2)
  cat(length(l), l[[1]], l[[2]], length(l[[3]]), "\n")
}
d()
# nested lists: an inner list's component, and the inner list shared
nst <- function() {
  l <- list(list(1, 2), list(3, 4))
  inner <- l[[2]]
  l[[1]][[2]] <- 0
  l[[2]][[1]] <- 0
  cat(unlist(l), "|", unlist(inner), "\n")
}
nst()
# an error part way: what the list holds when the function leaves, and the
# caller's list
e <- function(z) {
  l <- as.list(1:4)
  on.exit(cat("left with", unlist(l), "\n"))
  for (i in c(1, 2, 0, 4)) l[[i]] <- 0
  l
}
v <- as.list(1:4)
x <- e(v)
cat(unlist(v), exists("x"), "\n")
# <<- of a replacement is refused
s <- function() { l <- as.list(1:2); l[[1]] <<- 0; l }
y <- s()
exists("y")
# the same writes with the storage checked at every step
options(check = T)
f(3)[[2]]
g()
options(check = F)
