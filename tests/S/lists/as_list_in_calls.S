# as.list of atomic data inside functions, called again and again: each
# list and its components stay as made while other names hold them, the
# list is copied before, part way and after a loop of replacements, and
# one-argument wrappers that put their argument into a list keep it.
f <- function(n) { l <- as.list(1:n); for(i in 1:n) l[[i]] <- 0; length(l) }
for(r in 1:3) cat(f(5), f(80), "")
cat("\n")
g <- function(n) {
  l <- as.list(seq(length = n) * 2)
  before <- l
  keep <- l[[2]]
  for(i in 1:n) {
    if(i == 3) part <- l
    l[[i]] <- -i
  }
  after <- l
  l[[1]] <- 100
  list(unlist(before), unlist(part), unlist(after), unlist(l), keep)
}
g(4)
g(4)
# the list returned and changed again; a component taken out of it first
h <- function(x) { l <- as.list(x); l }
a <- h(c(1.5, 2.5, 3.5))
b <- a[[2]]
a[[2]] <- TRUE
a[[3]] <- 7L
list(a, b)
k <- function() { l <- h(1:3); m <- l; l[[1]] <- 0; list(unlist(l), unlist(m)) }
k()
# as.list's value used at once, kept by another function's frame, and
# logical and character data
length(as.list(1:7))
as.list(c(3, 4, 5))[[3]]
p <- function(x) { l <- as.list(x); q <- function(v) v[[2]]; c(q(l), q(as.list(x))) }
p(c(TRUE, FALSE, NA))
p(c("u", "v", "w"))
# names on the vector: the components carry them
s <- function() { l <- as.list(c(a = 1, b = 2)); l$b <- 20; l }
s()
# a list given to as.list is the value itself; a copy is changed alone
t1 <- function() { y <- list(1, 2); z <- as.list(y); z[[1]] <- 5; c(y[[1]], z[[1]]) }
t1()
# one-argument quick calls whose routines build a list holding their
# argument, in a loop beside as.list: each value keeps its components
l1 <- function(x) .Internal(list(x), "S_list", T, 1)
w <- function(n) { out <- list(); for(j in 1:n) { out[[j]] <- l1(c(j, -j)); v <- as.list(j:(j + 1)) }; list(out, v) }
w(3)
# an error part way through a loop: the list as it stood
e <- function(n) {
  l <- as.list(1:n)
  for(i in 1:n) { if(i == 3) { cat(unlist(l), "\n"); stop("at three") }; l[[i]] <- 0 }
  l
}
e(5)
f(4)
# with the evaluator's checks on
options(check = T)
f(6)
g(3)
options(check = F)
f(6)
