# l[[i]] read in loops at the top level and in functions, of components
# that are shared, held by a name, read part way and replaced after: each
# value read keeps what it had, the list and its copies keep theirs.
l <- as.list(1:6)
k <- l
s <- 0
for(i in 1:6) s <- s + l[[i]]
s
for(i in 1:6) l[[i]] <- l[[i]] * 10
unlist(l)
unlist(k)
# a component held by a name while the list changes
v <- l[[3]]
l[[3]] <- -1
c(v, l[[3]], k[[3]])
# a copy taken part way through a loop of reads and replacements
m <- as.list(c(1.5, 2.5, 3.5, 4.5))
for(i in 1:4) { if(i == 3) mm <- m; m[[i]] <- m[[i]] + 1 }
unlist(m)
unlist(mm)
# the same component read twice and kept twice
w <- list(c(1, 2), "a", TRUE)
a1 <- w[[1]]; a2 <- w[[1]]
w[[1]][2] <- 0
c(a1, a2, w[[1]])
# in a function: the component returned, the list changed after
f <- function(x, i) x[[i]]
g <- function(n) {
  l <- as.list(1:n)
  r <- list()
  for(i in 1:n) { r[[i]] <- l[[i]]; l[[i]] <- 0 }
  c(unlist(r), unlist(l))
}
g(4)
h <- function(l) { for(i in seq(along = l)) l[[i]] <- f(l, i) + 100; l }
p <- as.list(c(7, 8))
unlist(h(p))
unlist(p)
# nested lists: a list component read, then changed through the list
n <- list(list(1, 2), list(3, 4))
inner <- n[[2]]
for(i in 1:2) n[[i]][[1]] <- n[[i]][[1]] * 2
c(unlist(n), unlist(inner))
# strings, logicals and named components
q <- list(a = "x", b = FALSE, c = 3L)
z <- character(0)
for(i in 1:3) z <- c(z, as.character(q[[i]]))
z
q[["a"]] <- "y"
c(q[[1]], z[1])
# subscripts the direct read declines: each gives the general answer or error
r <- list(1, 2, 3)
for(i in list(2L, 2.7)) print(r[[i]])
for(i in 3:5) print(r[[i]])
r[[0]]
r[[NA]]
r[["b"]]
i <- -1; r[[i]]
unlist(r)
# a classed list with and without a [[ method
cl <- structure(list(5, 6), class = "box")
u <- 0
for(i in 1:2) u <- u + cl[[i]]
u
"[[.box" <- function(x, i) unclass(x)[[i]] * 100
u <- 0
for(i in 1:2) u <- u + cl[[i]]
u
rm("[[.box")
cl[[2]]
