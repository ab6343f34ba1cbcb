# A for loop at the top level: passes after the first that change nothing
# the loop holds take a short way, and any pass that does (assigns the
# variable, keeps its value, breaks, skips) is still seen.
i <- 0L; r <- NULL; for (i in 1:4) { if (i == 3) i <- 100L; r <- c(r, i) }; c(r, i)
keep <- NULL; for (i in 1:4) { if (i == 2) keep <- i; last <- i }; c(keep, last)
for (j in 1:10) if (j == 7) break; j
s <- 0; for (k in 1:5) { if (k == 2) next; s <- s + k }; s
x <- 1:3; t <- 0; for (m in x) { x <- 0L; t <- t + m }; c(t, x)
w <- NULL; for (p in 1:3) { q <- p; w <- c(w, q) }; w
