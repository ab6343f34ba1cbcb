# Lists of one-element vectors made, bound, shared and given back inside
# functions: what a call returns (a component, a list sharing components
# with a local, a nested list) keeps its values while later calls make and
# release the same sizes of storage again.
f <- function(n) {
  l <- as.list(1:n)
  keep <- l[[2]]
  m <- l
  m[[1]] <- 100
  inner <- list(a = l[[3]], b = as.list(c(7, 8)))
  list(keep = keep, first = l[[1]], m = m, inner = inner, len = length(l))
}
r1 <- f(5)
junk <- 0
for (k in 1:50) junk <- junk + length(f(20)$m)
r2 <- f(6)
for (k in 1:50) junk <- junk + f(30)$len
junk
c(r1$keep, r1$first, unlist(r1$m), r1$len)
c(r1$inner$a, r1$inner$b[[1]], r1$inner$b[[2]])
c(r2$keep, r2$first, unlist(r2$m), r2$len)
# components shared by two lists in a frame: one list's change leaves the
# other's, and both are right after the frame is gone
g <- function() {
  a <- as.list(c(1.5, 2.5, 3.5))
  b <- a
  for (i in 1:3) a[[i]] <- a[[i]] * 2
  list(a = a, b = b)
}
s <- g()
for (k in 1:20) g()
unlist(s$a)
unlist(s$b)
# a component taken out of a local list outlives it; a nested local list
# given back with its frame leaves the caller's copy whole
h <- function(x) {
  l <- list(x, list(x + 1, list(x + 2)))
  l[[2]][[2]][[1]]
}
v <- numeric(5)
for (i in 1:5) v[i] <- h(i)
v
w <- NULL
for (i in 1:3) { p <- function(i) { l <- as.list(i:(i + 2)); l[2:3] }; w <- c(w, p(i)) }
unlist(w)
