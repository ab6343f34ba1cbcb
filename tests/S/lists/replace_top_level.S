# l[[i]] <- v in loops at the top level, where the task's own copy of the
# list takes the numbers in place: every other holder keeps what it had.
# a copy taken before the loop
l <- as.list(1:4)
{ m <- l; for (r in 1:3) for (i in 1:4) l[[i]] <- l[[i]] + 1; c(unlist(m), unlist(l)) }
c(unlist(m), unlist(l))
# a copy taken part way through
l <- as.list(c(1, 2, 3))
{ for (r in 1:4) { for (i in 1:3) l[[i]] <- l[[i]] * 2; if (r == 2) m <- l }; c(unlist(m), unlist(l)) }
# a component taken part way through
l <- as.list(c(1, 2))
{ for (r in 1:3) { l[[1]] <- l[[1]] + 10; if (r == 1) y <- l[[1]] }; c(y, l[[1]]) }
# a copy made by an earlier task
l <- as.list(1:3)
{ for (i in 1:3) l[[i]] <- l[[i]] + 1L; 0 }
k <- l
{ for (r in 1:2) for (i in 1:3) l[[i]] <- l[[i]] + 1L; 0 }
c(unlist(k), unlist(l))
# a function reading the list while the loop changes it
g <- function(i) l[[i]]
l <- as.list(c(5, 6))
{ s <- 0; for (r in 1:3) { l[[1]] <- l[[1]] + 1; s <- s + g(1) }; c(s, l[[1]]) }
# a task that fails part way leaves the list as the last task left it
l <- as.list(c(1, 2))
{ for (r in 1:2) l[[1]] <- l[[1]] + 1; l[[1]] }
{ for (r in 1:3) { l[[1]] <- l[[1]] + 1; if (r == 3) stop("boom") } }
l[[1]]
{ for (r in 1:3) l[[1]] <- l[[1]] + 1; l[[1]] }
# names stay; a change of mode replaces the component
n <- list(a = 1, b = 2)
{ for (r in 1:3) n[["a"]] <- n[["a"]] + 1; for (r in 1:2) n$b <- n$b * 3; c(n$a, n$b, length(names(n))) }
names(n)
q <- list(1L, 2L)
{ for (r in 1:2) q[[1]] <- q[[1]] + 0.5; c(mode(q[[1]]), q[[1]]) }
