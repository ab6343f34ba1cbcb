# Loops over plain numbers leave their variables as the ordinary loops do:
# assigned variables keep the last value, the loop variable is given back
# its old value (or none) after the last pass and keeps the element when
# break leaves.
s <- 0
for (i in 1:10) s <- s + i
s
exists("i")
i <- 100L
for (i in 1:3) s <- i
c(i, s)
s <- 0
for (i in 1:10) { if (i > 3) break; s <- s + i }
c(s, i)
s <- 0
for (i in 1:10) { if (i %% 2L == 0L) next; s <- s + i }
c(s, i)
e <- numeric(0)
s <- 7
for (j in e) s <- 99
s
exists("j")
s <- 0L
for (i in 1:3) s <- s + i
storage.mode(s)
s <- 0
for (d in 2:-2) s <- s * 10 + d
s
s <- 0
for (d in 0.5:3) s <- s + 1
s
k <- 0L; n <- 0
while (k < 10L) { k <- k + 1L; n <- n + k * k }
c(k, n)
k <- 1
repeat { k <- k * 2; if (k > 1000) break }
k
x <- c(2.5, 4, 8)
s <- 0
for (i in 1:3) s <- s + x[i]
s
s <- 0
for (i in 1:4) s <- s + x[i]
s
for (i in 1:2) w <- x[0]
w
sq <- function(v) v * v
t <- 0
for (i in 1:4) for (j in 1:i) t <- t + sq(j)
c(t, exists("j"))
g <- function(n) { s <- 0; for (i in 1:n) s <- s + i; s }
g(100)
h <- function(n) { s <- 0L; while (s < n) s <- s + 3L; s }
h(10)
v <- for (i in 1:3) i
v
print(for (i in 1:2) 1)
big <- 4611686018427387904L
s <- 0L
for (i in 1:3) s <- s + big
s
z <- 1
for (i in 1:3) if (z) z <- NA
z
