# A list bound to a name and replaced at every pass of a loop, or made and
# thrown away, gives back the data that only it held: the storage in use
# after 100000 passes is what it was after 10000.  Its components are
# counted once for the list and go with it.
mem <- function() .C("mem_size", as.integer(0))[[1]]
f <- function(n) { m0 <- mem(); for (i in 1:n) r <- list(c(i, 2), 3); mem() - m0 }
w <- f(10)  # the first call at a depth keeps storage for the next ones
a <- f(10000)
b <- f(100000)
a == b
# the list thrown away at every pass
f2 <- function(n) { m0 <- mem(); for (i in 1:n) list(c(i, 2), 3); mem() - m0 }
w <- f2(10)
a <- f2(10000)
b <- f2(100000)
a == b
# nested lists, named components and named vectors
f3 <- function(n) { m0 <- mem(); for (i in 1:n) r <- list(a = list(c(i, 1)), b = c(x = i)); mem() - m0 }
w <- f3(10)
a <- f3(10000)
b <- f3(100000)
a == b
# at the top level of a task: a list a function hands back, and one made
# there.  Between the readings only the loops ran (and a reading was kept
# in a variable that had a value already), after as many passes first as
# the first loop makes
s1 <- 1:10000
s2 <- 1:100000
mk <- function(i) list(c(i, 2), 3)
{ m0 <- m1 <- m2 <- 0; for (i in s1) r <- mk(i); m0 <- mem(); for (i in s1) r <- mk(i); m1 <- mem(); for (i in s2) r <- mk(i); m2 <- mem(); m2 - m1 == m1 - m0 }
{ m0 <- m1 <- m2 <- 0; for (i in s1) r <- list(c(i, 2), 3); m0 <- mem(); for (i in s1) r <- list(c(i, 2), 3); m1 <- mem(); for (i in s2) r <- list(c(i, 2), 3); m2 <- mem(); m2 - m1 == m1 - m0 }
r[[1]]
r[[2]]
# a named vector (an object of a class) bound at the top level
{ m0 <- m1 <- m2 <- 0; for (i in s1) r <- c(a = i); m0 <- mem(); for (i in s1) r <- c(a = i); m1 <- mem(); for (i in s2) r <- c(a = i); m2 <- mem(); m2 - m1 == m1 - m0 }
r
