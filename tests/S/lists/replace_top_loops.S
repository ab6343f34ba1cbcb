# l[[i]] <- l[[i]] + 1 at the top level in loops that stop part way, skip
# passes, nest, keep the values the body makes, or are while and repeat
# loops; and what the session holds after a task that fails part way.
# break and next part way through a pass
l <- as.list(1:6)
{ for (i in 1:6) { if (i == 2) next; l[[i]] <- l[[i]] + 10; if (i == 4) break }; unlist(l) }
unlist(l)
# the values of the body kept by names and a vector
l <- as.list(c(1, 2, 3))
x <- numeric(3)
{ v <- NULL; for (i in 1:3) { x[i] <- l[[i]] <- l[[i]] + 1; v <- c(v, l[[i]]) }; c(v, x) }
{ for (i in 1:3) l[[i]] <- l[[i]] * 2; unlist(l) }
c(unlist(l), x, v)
# a loop whose last pass's value is the brace's value
l <- as.list(1:3)
{ for (r in 1:2) for (i in 1:3) z <- l[[i]] <- l[[i]] + 1L; c(z, unlist(l)) }
# nested loops over two lists, the inner one replacing the outer one's list too
a <- as.list(1:3)
b <- as.list(c(10, 20))
{ for (i in 1:3) for (j in 1:2) { b[[j]] <- b[[j]] + a[[i]]; a[[i]] <- a[[i]] + 1 }; c(unlist(a), unlist(b)) }
c(unlist(a), unlist(b))
# while and repeat loops doing the same
l <- as.list(1:4)
{ i <- 0; while (i < 4) { i <- i + 1; l[[i]] <- l[[i]] + 1 }; unlist(l) }
{ i <- 0; repeat { i <- i + 1; if (i > 4) break; if (i == 3) next; l[[i]] <- l[[i]] * 3 }; unlist(l) }
unlist(l)
# a failing task part way through a while loop and through nested loops
# leaves the list as the last task left it
l <- as.list(c(5, 6, 7))
{ i <- 0; while (TRUE) { i <- i + 1; l[[i]] <- l[[i]] - 5; if (i == 2) stop("half way") } }
unlist(l)
{ for (r in 1:3) for (i in 1:3) { l[[i]] <- l[[i]] + 1; if (r == 2 && i == 2) stop("inner") } }
unlist(l)
{ for (r in 1:3) for (i in 1:3) l[[i]] <- l[[i]] + 1; unlist(l) }
unlist(l)
# the loop's variable assigned in the body and the list replaced whole part way
l <- as.list(1:5)
{ for (i in 1:5) { l[[i]] <- l[[i]] + 1; if (i == 3) { i <- 1; l <- as.list(c(0, 0, 0, 0, 0)) } }; c(i, unlist(l)) }
unlist(l)
# the same with the checks on
options(check = T)
l <- as.list(1:4)
{ for (r in 1:3) for (i in 1:4) { if (i == 3) next; l[[i]] <- l[[i]] + 1 }; unlist(l) }
{ i <- 0; while (i < 4) { i <- i + 1; l[[i]] <- l[[i]] * 2 }; unlist(l) }
options(check = F)
unlist(l)
