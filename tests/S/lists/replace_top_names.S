# l[[i]] <- l[[i]] + 1 where the names of the loop move part way: the list
# removed and made again after other names, the subscript's name bound
# anew, other names entering the frame, assign() in the loop; at the top
# level and in a function.  (rm() at the top level hides the value of its
# task, so those tasks' values are shown by the next line.)
# the list removed part way and made again after a new name
l <- as.list(1:4)
{ for (i in 1:4) { l[[i]] <- l[[i]] + 1; if (i == 2) { w <- l; rm(l); q <- list(10, 20, 30, 40); l <- w } }; 0 }
c(unlist(l), unlist(q))
# the same, the copy removed too
l <- as.list(1:4)
{ for (i in 1:4) { l[[i]] <- l[[i]] + 1; if (i == 2) { w <- l; rm(l); q2 <- list(100, 200, 300, 400); l <- w; rm(w) } }; 0 }
c(unlist(l), unlist(q2), exists("w"))
# many names entering part way (the frame's table grows)
l <- as.list(c(1, 2, 3, 4, 5))
{ for (i in 1:5) { l[[i]] <- l[[i]] + 1; if (i == 3) for (k in 1:40) assign(paste("n", k, sep = ""), list(-k)) }; unlist(l) }
c(unlist(l), unlist(n1), unlist(n40))
# the subscript's name removed and bound again part way, in a while loop
l <- as.list(c(10, 20, 30))
{ j <- 0; while (j < 3) { j <- j + 1; l[[j]] <- l[[j]] + 1; if (j == 1) { k <- j; rm(j); zz <- 5; j <- k } }; 0 }
c(unlist(l), zz, j)
# the list's name given another list part way by assign() and by <-
l <- as.list(1:3)
m <- as.list(c(7, 8, 9))
{ for (i in 1:3) { l[[i]] <- l[[i]] + 1; if (i == 1) assign("l", m) }; c(unlist(l), unlist(m)) }
l <- as.list(1:3)
{ for (i in 1:3) { l[[i]] <- l[[i]] + 1; if (i == 2) l <- list(0, 0, 0) }; unlist(l) }
# the subscript a name given part way another value
l <- as.list(1:6)
{ for (i in 1:3) { j <- 2 * i; l[[j]] <- l[[j]] + 100 }; unlist(l) }
# in a function: many names entering part way, the list copied and made again
f <- function(n) {
  l <- as.list(1:n)
  for (i in 1:n) {
    l[[i]] <- l[[i]] + 1
    if (i == 2) {
      for (k in 1:30) assign(paste("v", k, sep = ""), k)
      w <- l
      l <- as.list(-(1:n))
      l <- w
    }
  }
  c(unlist(l), v30)
}
f(4)
f(3)
# a function whose list is an argument, then a copy of it
g <- function(l) {
  for (i in seq(along = l)) l[[i]] <- l[[i]] + 1
  h <- l
  for (i in seq(along = l)) l[[i]] <- l[[i]] * 2
  c(unlist(h), unlist(l))
}
g(as.list(1:3))
g(list(5))
# the task after a task that removed the list: the name is new again
l <- as.list(1:3)
rm(l)
l <- as.list(c(4, 5, 6))
{ for (i in 1:3) l[[i]] <- l[[i]] + 1; unlist(l) }
unlist(l)
# the task's first replacement after an earlier task's copy
l <- as.list(c(1, 2))
k <- l
{ for (i in 1:2) l[[i]] <- l[[i]] + 1; 0 }
c(unlist(k), unlist(l))
{ for (i in 1:2) l[[i]] <- l[[i]] + 1; 0 }
c(unlist(k), unlist(l))
