# Small data blocks made anew are cut one after another from larger
# stretches, and such a block is always kept when it is given back.  A list
# of 1.5 million one-element vectors takes more blocks than the stretches
# hold in all (1.4 million of this size), so that its blocks come from both
# the stretches and the heap and go back to both; made, changed and given
# back at every call, its values stay right.  Sums: 1 + ... + n is
# n(n + 1)/2, and the changed list holds 2i, twice that.
f <- function(n) { l <- as.list(1:n); s1 <- sum(unlist(l)); for(i in 1:n) l[[i]] <- 2 * i; c(length(l), s1, sum(unlist(l)), l[[n]]) }
n <- 1500000
for (k in 1:2) print(f(n) == c(n, n * (n + 1) / 2, n * (n + 1), 2 * n))
# vectors of every small size (1 to 64 numbers: 8 to 512 bytes), kept in
# a list and then given back, in turns with a list of one-element
# vectors; each vector j holds j, j, ..., so the vector of length m sums
# to m * j, and the whole list to the sum of m(j) * j
g <- function(reps) {
  ok <- TRUE
  for (r in 1:reps) {
    l <- list()
    for (j in 1:2000) l[[j]] <- rep(j, j %% 64 + 1)
    m <- (1:2000) %% 64 + 1
    for (j in 1:2000) ok <- ok && sum(l[[j]]) == m[j] * j && length(l[[j]]) == m[j]
    ok <- ok && sum(unlist(l)) == sum(m * (1:2000))
    s <- as.list(as.double(1:50000))
    ok <- ok && sum(unlist(s)) == 50000 * 50001 / 2
  }
  ok
}
g(3)
# character and logical one-element vectors, and copies of a list kept
# while the original is changed: the copy keeps the old values
h <- function(n) {
  a <- as.list(as.character((1:n) %% 26))
  b <- as.list(rep(c(TRUE, FALSE), n / 2))
  ka <- a
  for (i in 1:n) a[[i]] <- "z"
  c(all(unlist(ka) == as.character((1:n) %% 26)), all(unlist(a) == "z"), sum(unlist(b)) == n / 2)
}
h(100000)
h(100000)
