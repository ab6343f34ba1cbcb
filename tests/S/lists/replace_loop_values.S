# l[[i]] <- v in loops inside a function, v a constant of each mode: the
# list copied before the loop and part way keeps what it had, a function
# reading the list during the loop sees each value as it stands, names and
# modes go with the values, and an error part way leaves the caller's list.
f <- function(n) {
  l <- as.list(1:n)
  names(l) <- c("a", "b", "c", "d")
  before <- l
  mid <- NULL
  for (i in 1:n) { l[[i]] <- 0; if (i == 2) mid <- l }
  list(l = l, before = before, mid = mid)
}
r <- f(4)
unlist(r$l)
unlist(r$before)
unlist(r$mid)
c(names(r$l), names(r$before), names(r$mid))
# constants of every mode, over components of other modes
g <- function() {
  l <- list(1, 2L, TRUE, 4, "e", 6)
  l[[1]] <- 0L
  l[[2]] <- TRUE
  l[[3]] <- 2.5
  l[[4]] <- 1i
  l[[5]] <- 7
  l[[6]] <- "s"
  l[[3]] <- 3.5
  c(storage.mode(l[[1]]), storage.mode(l[[2]]), storage.mode(l[[3]]), storage.mode(l[[4]]),
    storage.mode(l[[5]]), storage.mode(l[[6]]), l[[3]])
}
g()
# a function reading the list while the loop changes it
s2 <- function(z) z[[1]] + z[[2]]
h <- function() {
  l <- as.list(c(10, 20))
  out <- numeric(0)
  for (i in 1:2) { out <- c(out, s2(l)); l[[i]] <- 0 }
  c(out, s2(l))
}
h()
# NULL as the value deletes the component
k <- function() { l <- as.list(1:4); l[[2]] <- NULL; l[[2]] <- 0; unlist(l) }
k()
# a loop that fails part way: the caller's list is unchanged
l <- as.list(1:3)
e <- function(z) { for (i in c(1, 0, 2)) z[[i]] <- 0; z }
w <- e(l)
unlist(l)
