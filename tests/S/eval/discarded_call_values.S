# Calls whose values a loop throws away: the value goes with the call's
# frame.  What the value shares with objects that outlive the call, or
# what the call stored elsewhere, must stay as it was.
x <- c(1, 2, 3)
f <- function(v) { n <- length(v); list(n = n, y = v, z = v * 2, s = c("a", "b")) }
for (i in 1:3) f(x)
x
g <- function(v) { kept <<- list(v = v, w = v + 1); kept }
for (i in 1:2) g(x)
kept
kept$v[1] <- 10
kept$v
x
h <- function(v) { r <- list(p = v[2:3]); assign("saved", r, frame = 1); r }
for (i in 1:2) h(x)
saved
e <- function() { on.exit(cat("exit\n")); return(structure(1:2, class = "foo")) }
for (i in 1:2) e()
j <- 0
while (j < 2) { j <- j + 1; e() }
repeat { e(); break }
# a loop inside a call, over calls of another function whose value is the
# first function's argument
inner <- function(z) z
outer <- function(v) { for (k in 1:3) inner(v); v }
outer(x)
rec <- function(m) { for (k in 1:2) if (m > 0) rec(m - 1); m }
rec(2)
count <- 0
bump <- function() { count <<- count + 1; list(count) }
for (i in 1:5) bump()
count
# a value of the caller's frame, handed back
caller <- function() { q <- c(5, 6); for (k in 1:2) inner(q); q }
caller()
# the expressions of a brace before its last
k2 <- function(v) { f(v); bump(); f(v) }
k2(x)$y
count
{ f(x); bump() }
x
# a brace's last expression and an if's branch, when the loop throws their
# values away; their values where something keeps them
cnt <- 0
tick <- function(v) { cnt <<- cnt + 1; list(v * 2, cnt) }
for (i in 1:4) { w <- i; if (w %% 2 == 0) tick(x) else { tick(w) } }
cnt
w
for (i in 1:2) if (i > 5) tick(x)
cnt
v2 <- { tick(x) }
v2[[2]]
v3 <- if (cnt > 0) tick(x)
v3[[1]]
cnt
x
