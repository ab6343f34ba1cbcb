# l[[i]] <- l[[i]] op c at the top level and in functions, for every
# quick operator over components of each mode, with a user's own operator
# defined before the loop, part way and removed, Ops methods of classed
# components, integer overflow, missing and infinite values, tagged
# operands, errors part way and checking on.
# every operator over integer, double and logical components
l0 <- list(7L, 2.5, TRUE, -3L, 0)
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] + 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] - 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] * 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] / 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] ^ 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] %% 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] %/% 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] == 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] != 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] < 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] > 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] <= 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] >= 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] & 2L; unlist(l) }
l <- l0
{ for (i in 1:5) l[[i]] <- l[[i]] | 2L; unlist(l) }
l <- list(7L, 2.5, TRUE, -3L, 0)
{ for (i in 1:5) l[[i]] <- l[[i]] - 0.5; unlist(l) }
l <- list(7L, 2.5, TRUE, -3L, 0)
{ for (i in 1:5) l[[i]] <- l[[i]] %/% 2; unlist(l) }
# the mode each result takes
l <- list(7L, 2.5, TRUE, -3L)
{ for (i in 1:4) l[[i]] <- l[[i]] + 1L; md <- character(0); for (x in l) md <- c(md, mode(x)); c(md, unlist(l)) }
l <- list(7L, 2.5, TRUE, -3L)
{ for (i in 1:4) l[[i]] <- l[[i]] > 2; unlist(l) }
# missing, not-a-number and infinite values
l <- list(NA, NaN, Inf, -Inf, as.integer(NA), 1)
{ for (i in 1:6) l[[i]] <- l[[i]] + 1; unlist(l) }
{ for (i in 1:6) l[[i]] <- l[[i]] * 0; unlist(l) }
# integer overflow gives NA with its warning, the other components go on
y <- as.integer(2^62)
l <- list(y, 2L, y)
{ for (i in 1:3) l[[i]] <- l[[i]] + y; unlist(l) }
unlist(l)
# a + of the user's own defined before the loop, part way, then removed
plus <- get("+")
"+" <- function(e1, e2) if (missing(e2)) plus(e1) else plus(plus(e1, e2), 1000)
l <- as.list(1:3)
{ for (i in 1:3) l[[i]] <- l[[i]] + 1; unlist(l) }
rm("+")
l <- as.list(1:4)
{ for (i in 1:4) { if (i == 3) "+" <- function(e1, e2) plus(e1, e2) * 10; l[[i]] <- l[[i]] + 1 }; unlist(l) }
unlist(l)
{ for (i in 1:4) { if (i == 2) rm("+"); l[[i]] <- l[[i]] + 1 }; 0 }
unlist(l)
exists("+", where = 1)
# Ops methods for classed components and a classed list
Ops.money <- function(e1, e2) { cat("Ops:", .Generic, "\n"); structure(get(.Generic)(unclass(e1), unclass(e2)), class = "money") }
l <- list(structure(5, class = "money"), 6, structure(7L, class = "money"))
{ for (i in 1:3) l[[i]] <- l[[i]] + 1; v <- NULL; for (x in l) v <- c(v, unclass(x)); v }
{ cls <- character(0); for (x in l) cls <- c(cls, class(x)); cls }
cl <- structure(list(1, 2), class = "box")
"[[.box" <- function(x, i) unclass(x)[[i]] * 100
{ v <- NULL; for (i in 1:2) v <- c(v, cl[[i]] + 1); v }
rm("[[.box")
rm("Ops.money")
# tagged operands and a call of + by name
l <- as.list(1:3)
{ for (i in 1:3) l[[i]] <- "+"(e1 = l[[i]], e2 = 10); unlist(l) }
{ for (i in 1:3) l[[i]] <- "+"(l[[i]], 100); unlist(l) }
# an error part way: the list keeps what the earlier task left
l <- list(1, 2, "a", 4)
{ for (i in 1:4) l[[i]] <- l[[i]] + 1 }
unlist(l)
# the second operand a name, an expression and a component
l <- as.list(1:4)
k <- 5
{ for (i in 1:4) l[[i]] <- l[[i]] + k; unlist(l) }
{ for (i in 1:4) l[[i]] <- l[[i]] * (k - 3); unlist(l) }
m <- as.list(c(10, 20, 30, 40))
{ for (i in 1:4) l[[i]] <- l[[i]] - m[[i]]; unlist(l) }
# in a function, the operator the user's own from part way
f <- function(n) {
  l <- as.list(1:n)
  for (i in 1:n) {
    if (i == 3) "+" <- function(e1, e2) plus(e1, e2) * 10
    l[[i]] <- l[[i]] + 1
  }
  unlist(l)
}
f(4)
f(2)
# checking on
options(check = T)
l <- as.list(c(1, 2, 3))
{ for (i in 1:3) l[[i]] <- l[[i]] + 1; unlist(l) }
unlist(l)
options(check = F)
{ for (i in 1:3) l[[i]] <- l[[i]] * 2; unlist(l) }
