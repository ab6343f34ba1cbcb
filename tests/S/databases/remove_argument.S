h <- function(x) { remove("x", frame = 2); "after" }
h(1)
h2 <- function(x, y = 2) { x + y; remove("y", frame = 2); "after" }
h2(1)
h3 <- function(...) { remove("...", frame = 2); "after" }
h3(1, 2)
k <- function(x) { z <- 3; on.exit(print(exists("z", frame = 2))); remove(c("z", "x"), frame = 2) }
k(1)
k2 <- function(x) { z <- 3; remove("z", frame = 2); c(x, exists("z", frame = 2)) }
k2(5)
k3 <- function(x) { inner <- function() remove("x", frame = 2); inner(); "after" }
k3(1)
k4 <- function() { y <- 1; inner <- function(y) remove("y", frame = 2); inner(5); exists("y", frame = 2) }
k4()
v <- 1
remove("v", frame = 1)
exists("v", frame = 1)
assign("s0", 4, frame = 0)
remove("s0", frame = 0)
exists("s0", frame = 0)
take <- function(n) .Internal(remove(n), "S_remove", T, 3)
m <- function(x) { z <- 7; c(take("z"), exists("z", frame = 2), take("x")) }
m(1 + 2)
take2 <- function(n) { y <- 1; .Internal(remove(n), "S_remove", T, 3) }
m2 <- function(x) { z <- 7; c(take2("z"), exists("z", frame = 2), take2("x")) }
m2(1 + 2)
m3 <- function(x) take("x")
m3()
m4 <- function(x = 9) take("x")
m4()
