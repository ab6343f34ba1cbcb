# l[[i]] <- v at the top level where v is a value a call has just made and
# the old component is one the session kept from an earlier task: the new
# value becomes the component, and every other holder, later task, failing
# task, get and exists see what S says.
# one pass over a list an earlier task made, the first of each component
l <- as.list(1:5)
{ for (i in 1:5) l[[i]] <- l[[i]] + 1; unlist(l) }
unlist(l)
{ for (i in 1:5) l[[i]] <- l[[i]] * 10; unlist(l) }
# a copy taken by an earlier task, one taken before the loop, one part way
l <- as.list(c(1, 2, 3, 4))
k <- l
{ m <- l; for (i in 1:4) { l[[i]] <- l[[i]] + 0.5; if (i == 2) p <- l }; 0 }
unlist(k)
unlist(m)
unlist(p)
unlist(l)
# a component taken part way, and get and exists during the loop
l <- as.list(c(7, 8, 9))
{ for (i in 1:3) { l[[i]] <- l[[i]] - 1; if (i == 2) { y <- l[[1]]; g <- get("l")[[2]]; e <- exists("l") } }; c(y, g, e) }
c(y, g, unlist(get("l")), exists("l"))
# a task that fails part way: the database keeps what the last task left
l <- as.list(c(1, 2, 3))
{ for (i in 1:3) { l[[i]] <- l[[i]] + 100; if (i == 2) stop("part way") } }
unlist(l)
{ for (i in 1:3) l[[i]] <- l[[i]] + 100; unlist(l) }
unlist(l)
# a function reading the list the loop changes, at the top level
s2 <- function(z) z[[1]] + z[[2]]
l <- as.list(c(1, 2))
{ s <- 0; for (i in 1:2) { s <- s + s2(l); l[[i]] <- l[[i]] + 10 }; c(s, s2(l)) }
# names stay with the components
n <- list(a = 1, b = 2L, c = TRUE)
{ for (i in 1:3) n[[i]] <- n[[i]] + 1; n }
names(n)
n[["b"]]
# values of every mode over components of other modes, and NULL deleting
v <- list(1, 2L, TRUE, 1i, "a", list(1), 7)
{ v[[1]] <- v[[2]] + 1L; v[[2]] <- v[[1]] > 2; v[[3]] <- v[[3]] + 0.5; v[[4]] <- v[[4]] * 2i; v[[5]] <- paste(v[[5]], "b"); v[[6]] <- v[[6]][[1]] + 1; v[[7]] <- NULL; 0 }
{ md <- character(0); for (x in v) md <- c(md, mode(x)); md }
unlist(v)
length(v)
v[[4]]
# a nested list: a component that is a list replaced by a number, and a
# number inside a component list
w <- list(list(1, 2), 3)
{ w[[1]][[2]] <- w[[1]][[2]] + 1; w[[2]] <- w[[2]] + 1; w[[1]] <- w[[1]][[1]] + 5; 0 }
w
# the value of the assignment, and a value kept in a variable as well
l <- as.list(1:3)
{ z <- (l[[2]] <- l[[2]] + 1); u <- l[[3]] * 2; l[[3]] <- u; u[1] <- 0; c(z, unlist(l), u) }
unlist(l)
# in a function, over a list of its own and over one given to it
f <- function(x) { for (i in seq(along = x)) x[[i]] <- x[[i]] + 1; x }
l <- as.list(c(1, 2, 3))
unlist(f(l))
unlist(l)
h <- function(n) { x <- as.list(1:n); b <- x; for (i in 1:n) x[[i]] <- x[[i]] * 3L; c(unlist(x), unlist(b)) }
h(4)
# a name beginning with a dot, and a function of the loop's list that a
# later task calls
.x <- as.list(c(2, 4))
{ for (i in 1:2) .x[[i]] <- .x[[i]] / 2; unlist(.x) }
tot <- function() { s <- 0; for (i in seq(along = l)) s <- s + l[[i]]; s }
l <- as.list(1:4)
{ a1 <- tot(); for (i in 1:4) l[[i]] <- l[[i]] * 2L; c(a1, tot()) }
tot()
