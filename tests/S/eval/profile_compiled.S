# The profiler's call tree while closures run compiled: the frames of the
# closures, of || and of the : of an inner loop are reported as the
# ordinary evaluation opens them.  k's outer 1:2 is called from k; each
# pass calls 1:1, printed again once g3 was printed at that depth; g3 calls
# || each time and g2 for i = 2 only.
g2 <- function(z) z * 2
g3 <- function(z) if (z > 1 || z < -1) g2(z) else 0
k <- function(x) { for (i in 1:2) for (j in 1:1) x <- x + g3(i); x }
f <- "profile.out"
profile.start(f)
w <- k(1)
profile.stop()
w
p <- readLines(f)
p[-grep("allocated", p)]
# Loops calling functions that open no frames of their own: a1 alone is
# printed once (the same stack again prints nothing), a1 and b1 in turn
# each time, as each differs from the one before at the same depth.
a1 <- function(z) z + 1
b1 <- function(z) z * 3
k2 <- function(x) { s <- x; for (i in 1:2) s <- s + a1(i) + b1(i); s }
k3 <- function(x) { s <- x; for (i in 1:3) s <- s + a1(i); s }
profile.start(f)
w <- c(k2(0), k3(0))
profile.stop()
w
p <- readLines(f)
p[-grep("allocated", p)]
