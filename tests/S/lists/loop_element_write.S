# A function's for loop over integers whose whole body is l[[i]] <- c,
# i the loop's variable and c a constant: every component as the usual
# replacement leaves it, whatever the list holds, who else holds it and
# what the loop's sequence gives.
f <- function(n, v) { l <- as.list(1:n); for(i in 1:n) l[[i]] <- v; l }
unlist(f(4, 0))
unlist(f(4, -1.5))
unlist(f(4, 7L))
unlist(f(4, TRUE))
unlist(f(4, NA))
# the constant in the body itself, of each mode
g <- function() {
  a <- as.list(1:3); b <- as.list(1:3); d <- as.list(1:3)
  for(i in 1:3) a[[i]] <- 2.25
  for(i in 1:3) b[[i]] <- 9L
  for(i in 1:3) d[[i]] <- FALSE
  list(a, b, d)
}
z <- g()
c(unlist(z[[1]]), unlist(z[[2]]), unlist(z[[3]]))
c(storage.mode(z[[1]][[3]]), storage.mode(z[[2]][[3]]), storage.mode(z[[3]][[3]]))
# components the quick write cannot take (a string, a list, a vector of
# two, NULL, an integer held by another name) among those it can
m <- function() {
  l <- list(1, "a", list(2), 4L, 1:2, TRUE, 2.5, NULL, 3)
  k <- l[[4]]
  for(i in 1:9) l[[i]] <- 0
  list(unlist(l), length(l), k)
}
m()
# the list held by a second name before the loop, and a component taken
# out of it: both stay as they were
s <- function() {
  l <- as.list(11:14)
  before <- l
  third <- l[[3]]
  for(i in 1:4) l[[i]] <- 0
  list(unlist(l), unlist(before), third)
}
s()
# the same when the list is the loop's alone: the components a name or
# another list holds, or that a string or a list stands in, come after
# components the loop has just written
s2 <- function() { l <- as.list(11:14); third <- l[[3]]; for(i in 1:4) l[[i]] <- 0; list(unlist(l), third) }
s2()
s3 <- function() { l <- list(1, 2, "a", 4); for(i in 1:4) l[[i]] <- 0; unlist(l) }
s3()
s4 <- function() { l <- list(1, 2, list(5), 4); for(i in 1:4) l[[i]] <- 0; unlist(l) }
s4()
s5 <- function() { l <- as.list(1:4); m <- list(l[[2]]); for(i in 1:4) l[[i]] <- 0; list(unlist(l), m) }
s5()
s6 <- function() { x <- 7; l <- list(1, x, 3); for(i in 1:3) l[[i]] <- 0; c(unlist(l), x) }
s6()
# the list is the caller's (an argument): the caller's stays
h <- function(l) { for(i in seq(along = l)) l[[i]] <- 0; l }
x <- as.list(c(5, 6, 7))
unlist(h(x))
unlist(x)
# a subscript that is another local, not the loop's variable: only that
# component is written
p <- function() { l <- as.list(1:3); j <- 2L; for(i in 1:3) l[[j]] <- 0; unlist(l) }
p()
# the loop's sequence out of order, repeated, past the end (the list
# grows), and the variable's old value given back after the loop
q <- function() {
  l <- as.list(1:4)
  i <- "old"
  for(i in c(4L, 2L, 4L)) l[[i]] <- 0
  a <- unlist(l)
  for(i in 3:6) l[[i]] <- 5
  list(a, unlist(l), i)
}
q()
# the list named as the loop's variable
r <- function() { i <- as.list(1:3); for(i in 1:2) i[[i]] <- 0; i }
r()
# a missing value and a negative number in the sequence: the usual errors,
# the list as the loop left it
e1 <- function() {
  l <- as.list(1:4)
  on.exit(cat("left:", unlist(l), "\n"))
  for(i in c(1L, 2L, NA, 4L)) l[[i]] <- 0
  l
}
e1()
e2 <- function() {
  l <- as.list(1:4)
  on.exit(cat("left:", unlist(l), "\n"))
  for(i in c(2L, -1L, 3L)) l[[i]] <- 0
  l
}
e2()
# a classed list goes through its "[[<-" method at every pass
"[[<-.box" <- function(x, i, value) { cat("box", i, "\n"); y <- unclass(x); y[[i]] <- value * 10; structure(y, class = "box") }
b <- function() { l <- structure(as.list(1:3), class = "box"); for(i in 1:3) l[[i]] <- 1; unlist(unclass(l)) }
b()
rm("[[<-.box")
# values the quick write leaves alone: a string, NULL (which removes)
cv <- function() { l <- as.list(1:3); for(i in 1:3) l[[i]] <- "x"; l }
unlist(cv())
nv <- function() { l <- as.list(1:4); for(i in 1:2) l[[i]] <- NULL; unlist(l) }
nv()
# the loop held as data and run by eval in the function's frame
ev1 <- function() { l <- as.list(1:3); eval(quote(for(i in 1:3) l[[i]] <- 0)); unlist(l) }
ev1()
# a "[[<-" function of the user's: replacements keep the built-in one
"[[<-" <- function(x, i, value) { cat("mine", i, "\n"); x }
unlist(f(3, 4))
rm("[[<-")
# loops nested, the inner one writing each row's list
w <- function() {
  out <- list()
  for(j in 1:3) { l <- as.list(1:4); for(i in 1:4) l[[i]] <- 0; l[[j]] <- j; out[[j]] <- unlist(l) }
  out
}
w()
# with the evaluator's checks on
options(check = T)
unlist(f(3, 2))
s()
s2()
p()
options(check = F)
unlist(f(3, 2))
