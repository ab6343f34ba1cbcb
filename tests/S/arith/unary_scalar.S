# Unary minus and not of plain scalars are computed directly; other operands
# go the general way.
i <- 3
-i
d <- 2.5
-d
f <- function(k) -k
f(4)
f(-1.5)
-NA
b <- T
nb <- !b
nb
n <- NA
nn <- !n
nn
nv <- !c(T, F)
nv
-c(1, 2)
z <- 0
identical(-z, 0)
a <- 5
class(a) <- "money"
Ops.money <- function(e1, e2) { cat("Ops:", .Generic, "\n"); get(.Generic)(unclass(e1)) }
-a
nb[2] <- T
nb
y <- !b
y
