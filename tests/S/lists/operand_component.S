# x[[i]] as the first operand of an arithmetic or comparison operator
# (l[[i]] + 1): each value, error and count as the general evaluation
# gives it, for every kind of component and subscript.
l <- as.list(1:5)
k <- l
for(i in 1:5) l[[i]] <- l[[i]] + 1
unlist(l)
unlist(k)
for(i in 1:5) l[[i]] <- l[[i]] * 2
unlist(l)
s <- 0
for(i in 1:5) if(l[[i]] > 6) s <- s + 1
s
# copies taken part way, and a component held by a name
m <- as.list(c(1.5, 2.5, 3.5, 4.5))
for(i in 1:4) { if(i == 3) mm <- m; m[[i]] <- m[[i]] + 1 }
unlist(m)
unlist(mm)
v <- m[[2]]
m[[2]] <- m[[2]] - 10
c(v, m[[2]], mm[[2]])
# subscripts the direct read declines
bb <- get("[[")
r <- list(10, 20, 30)
for(i in list(2L, 2, 2.7, TRUE)) print(r[[i]] + 1)
i <- 4; r[[i]] + 1
i <- NA; r[[i]] + 1
i <- 0; r[[i]] + 1
i <- -1; r[[i]] + 1
r[[-1:-2]] + 1
r[[3]] + 1
i <- "b"; r[[i]] + 1
i <- structure(2, class = "pick"); r[[i]] + 1
i <- 2^53; r[[i]] + 1
unlist(r)
# the same inside a function, the list and the subscript its locals
tr <- function(r, i) { r <- r; i <- i; r[[i]] + 1 }
for(i in list(2L, 2, 2.7, 4, NA, 3, "b", structure(2, class = "pick"), 2^53)) print(tr(r, i))
tr(r, TRUE)
tr(r, 0)
tr(r, -1)
tr(r, -1:-2)
tr(list(a = 1, b = 5), "b")
# a [[ of a function's own, and one assigned in the task at the top level
f1 <- function(l) { "[[" <- function(x, i) 99; l[[1]] + 1 }
f1(list(1, 2))
{ z <- list(3, 4); s1 <- z[[1]] + 1; "[[" <- function(x, i) if(is.list(x) && length(x) == 2) 77 else bb(x, i); s2 <- z[[1]] + 1; rm("[["); s3 <- z[[1]] + 1 }
c(s1, s2, s3)
# names
nl <- list(a = 1, b = 2, c = 3)
for(i in 1:3) nl[[i]] <- nl[[i]] * 10
nl
nl[["b"]] + 1
i <- "c"; nl[[i]] + 1
# components of every mode, and NULL
w <- list(2L, TRUE, 1+2i, "a", NULL, c(1, 2), list(5))
w[[1]] + 1L
w[[1]] + 1
w[[2]] + 1
w[[3]] + 1
w[[5]] + 1
w[[6]] + 1
i <- 1; w[[i]] * 3L
i <- 2; w[[i]] & FALSE
i <- 4; w[[i]] + 1
i <- 7; w[[i]] + 1
# a vector rather than a list
x <- c(1, 2, 3)
for(i in 1:3) x[[i]] <- x[[i]] + 1
x
y <- 1:3
for(i in 1:3) y[[i]] <- y[[i]] + 1L
y
i <- 5; x[[i]] + 1
# a classed list with and without a [[ method
cl <- structure(list(5, 6), class = "box")
u <- 0
for(i in 1:2) u <- u + cl[[i]] + 0
u
for(i in 1:2) print(cl[[i]] + 1)
"[[.box" <- function(x, i) unclass(x)[[i]] * 100
for(i in 1:2) print(cl[[i]] + 1)
rm("[[.box")
cl[[2]] + 1
# a [[ and a + of the user's own at the top level (each handing other
# calls to the library's own)
"[[" <- function(x, i) if(is.list(x) && length(x) == 3 && is.numeric(i) && i == 2) 42 else bb(x, i)
q <- as.list(1:3)
q[[2]] + 1
for(i in 1:3) q[[i]] <- q[[i]] + 1
unlist(q)
i <- 2; q[[i]] + 1
rm("[[")
q[[i]] + 1
plus <- get("+")
"+" <- function(e1, e2) if(missing(e2)) plus(e1) else if(identical(e2, 1000)) "plus" else plus(e1, e2)
q[[1]] + 1000
for(i in 1:3) q[[i]] <- q[[i]] + 1
unlist(q)
i <- 2; q[[i]] + 1000
rm("+")
q[[i]] + 1000
# in functions: the list local, the list an argument, a lazy argument
f <- function(n) { l <- as.list(1:n); for(i in 1:n) l[[i]] <- l[[i]] * 2; unlist(l) }
f(4)
g <- function(l, i) l[[i]] + 1
g(list(7, 8), 2)
h <- function(l) { for(i in seq(along = l)) l[[i]] <- l[[i]] + 100; l }
p <- as.list(c(7, 8))
unlist(h(p))
unlist(p)
# an error part way through a loop: the task is undone
e <- as.list(1:4)
e[[3]] <- "a"
for(i in 1:4) e[[i]] <- e[[i]] + 1
unlist(e)
{ for(i in 1:4) { e[[i]] <- e[[i]] + 1; if(i == 2) break }; unlist(e) }
fe <- function(e) { for(i in 1:4) e[[i]] <- e[[i]] + 1; e }
fe(e)
unlist(e)
# with the storage checked at every step
options(check = T)
c2 <- as.list(c(1, 2, 3))
k2 <- c2
for(i in 1:3) c2[[i]] <- c2[[i]] + 1
c(unlist(c2), unlist(k2))
c2[[2]] * c2[[3]]
options(check = F)
for(i in 1:3) c2[[i]] <- c2[[i]] + 1
c(unlist(c2), unlist(k2))
