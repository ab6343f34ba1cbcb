# A new value bound to a name lets the old one go unless another name still
# holds it; loops at the top level and in functions, and if and while
# conditions, whether computed at once or kept in a variable.
s <- 0
for (i in 1:100) s <- s + i
s
x <- c(1, 2)
y <- x
x <- x * 10
y
x
acc <- 0; last <- 0
for (i in 1:3) { last <- acc; acc <- acc + i }
c(last, acc)
keep <- NULL
for (i in 1:3) if (i == 2) keep <- i
keep
s2 <- 1
for (d in c(0.5, 1.5)) s2 <- s2 * d
s2
t <- ""
for (z in c("a", "b", "c")) t <- paste(t, z, sep = "")
t
f <- function(n) { s <- 0; for (i in 1:n) s <- s + i; s }
f(10)
g <- function() { a <- 1:3; b <- a; a <- a + 1L; b <- b * 2L; c(a, b) }
g()
h <- function() { k <- 0; for (v in c(4, 5, 6)) if (v == 5) k <- v; k }
h()
m <- function() { l <- list(a = 1, b = "x"); l2 <- l; l <- list(a = 2); c(l2$a, l$a) }
m()
cnt <- function(n) { i <- 0; while (i < n) i <- i + 1; i }
cnt(7)
if (1 < 2) "yes" else "no"
if (2) "two" else "zero"
if (0) "two" else "zero"
cond <- 3 > 4
if (cond) "a" else "b"
cond
fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)
fib(15)
# Names assigned at the top level are stored when the task ends, with the
# last value they had; a name removed in the task after its assignment is
# not stored, and one assigned again after its removal is.
{ for (k in 1:3) z9 <- k * 10; 0 }
z9
{ p9 <- 1; rm(p9); p9 <- 2; invisible() }
p9
{ q9 <- 1; q9 <- 2; rm(q9); invisible() }
exists("q9")
# Values a loop throws away: fresh ones go, those a name still holds stay.
gv <- c(1, 2)
g <- function() gv
h2 <- function() gv * 2
for (k in 1:3) { g(); h2() }
gv
lv <- function() { w <- c(5, 6); for (k in 1:2) { (function(z) z)(w); w + 1 }; w }
lv()
