print(3)
m <- 1:4
dim(m) <- c(2, 2)
print(m)
z <- print("a")
z
invisible(5)
invisible()
f <- function() invisible(7)
f()
y <- f()
y
g <- function() f()
g()
h <- function() { print(1); 2 }
h()
k <- function(a) { b <- a + 1; invisible(b) }
k(1)
j <- function(x) { print(x); x }
j(6)
c(invisible(1), 2)
if (TRUE) invisible(3) else 4
# work done on invisible()'s value shows the result, also when the
# operator's other operand is a constant or a local
invisible(0) * 1
-invisible(0)
invisible(0)[1]
n <- function() { y <- 0; invisible(0) + y }
n()
sum(invisible(0))
hide <- function() { assign(".Auto.print", F, frame = 1); 10 }
hide()
print(list(1, "b"))
