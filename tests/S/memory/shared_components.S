# Lists whose components share data with other variables, with lists
# replaced and thrown away around them: a list whose last reference goes
# counts its components down and gives back those nothing else holds; a
# component another variable or list still holds keeps its data, and a
# change made in one place shows nowhere else.
x <- c(1, 2)
l <- list(x, 3)
x[1] <- 10
l[[1]]
x
l[[1]][2] <- 20
x
l[[1]]
# a list replaced at every pass; each pass binds x's value of that moment,
# then changes x
f <- function(n) {
  x <- c(1, 2)
  for (i in 1:n) { l <- list(x, i); x[2] <- i }
  list(x, l[[1]], l[[2]])
}
f(3)
# the list goes; the variable that shares its data keeps it
g <- function() { x <- c(5, 6); r <- list(x, x); r <- 0; y <- c(0, 0, 0); x[1] <- 7; list(x, y) }
g()
# two lists share a component list; one goes, the other is changed
h <- function() {
  a <- c(1, 2, 3)
  l1 <- list(a, list(a))
  l2 <- l1
  l1 <- NULL
  l2[[2]][[1]][1] <- 100
  z <- c(-1, -1, -1)
  list(a, l2[[1]], l2[[2]][[1]], z)
}
h()
# components kept from lists given back at every pass, while the storage
# they gave back serves other data: the sum of i + 2 i for i in 1:50
k <- function(n) {
  keep <- list()
  for (i in 1:n) {
    v <- c(i, 2 * i)
    r <- list(v, list(v))
    keep[[i]] <- r[[2]]
    r <- 0
    list(c(i, i), 5)
    w <- c(-1, -1, -1, -1)
  }
  s <- 0
  for (e in keep) s <- s + e[[1]][1] + e[[1]][2]
  s
}
k(50)
# a list handed to a function as a constant of the call, bound anew there
fc <- function(a) { a <- 0; a }
uc <- function() { u <- list(c(1, 2)); v <- eval(call("fc", u)); list(v, u[[1]]) }
uc()
# a loop over a list of lists whose variable the body binds anew or changes
fl <- function() {
  lst <- list(list(c(1, 2)), list(c(3, 4)))
  for (e in lst) e <- 0
  for (e in lst) e[[1]][1] <- 99
  list(lst[[1]][[1]], lst[[2]][[1]])
}
fl()
# a variable bound at every pass to data another variable holds, then
# that one changed
n1 <- function() { y <- c(4, 5); for (i in 1:3) r <- y; y[1] <- 0; list(r, y) }
n1()
# a list holding a variable's data stored into that variable: the
# variable's data is copied first, so no list comes to hold itself
sl <- function() { b <- list(1); b[[2]] <- b; b[[2]] <- list(b); list(length(b), length(b[[2]][[1]]), b[[2]][[1]][[2]][[1]]) }
sl()
# a loop over a list nothing else holds, whose body lets go of the only
# variable holding data an element shares
ts <- function() {
  d <- list(list(c(7, 8)), 9)
  for (e in list(c(2, 3), list(c(7, 5), d))) { d <- 9; w <- list(c(0, 0), c(0, 0)); last <- e }
  last[[2]][[1]][[1]]
}
ts()
# replacement functions that change their argument, one of them binding
# it anew as well
"second<-" <- function(x, value) { x[[2]] <- value; x }
"third<-" <- function(x, value) { x[[1]] <- value; x <- c(x, list(0)); x }
m <- function() {
  p <- list(c(1, 2), c(3, 4))
  q <- p
  second(p) <- c(9, 9)
  third(q) <- c(8, 8)
  p <- list(p, 0)
  list(p[[1]][[2]], p[[1]][[1]], q[[1]], q[[2]], length(q))
}
m()
# a list shared with another variable made a named list in place, then
# changed directly and through a replacement function that looks at its
# argument first: the other variable keeps its values
"fifth<-" <- function(x, value) { length(x); x[[2]] <- value; x }
nm <- function() {
  b <- list(3, c(4, 5))
  c <- b
  names(c) <- c("u", "v")
  c[[2]] <- 5
  d <- b
  names(d) <- c("s", "t")
  fifth(d) <- list(p = 6)
  d <- 0
  list(b[[2]], c$v, b[[1]])
}
nm()
# the same at the top level of a task, with the data of a database's
# object and of a variable of the task
x0 <- c(1, 2)
{ for (i in 1:3) { l <- list(x, i); x[2] <- i }; list(l[[1]], x) }
{ for (i in 1:3) r <- x0; r[1] <- 5; list(r, x0) }
{ y <- c(4, 5); for (i in 1:3) r <- list(y, y); r <- 0; y[2] <- 6; y }
# the functions again with the storage checked (its own notes on counts
# are not shown)
options(check = 1, warn = -1)
f(3)[[2]]
g()[[1]]
h()[[3]]
k(50)
uc()[[2]]
fl()[[2]]
n1()[[1]]
sl()[[3]]
ts()
