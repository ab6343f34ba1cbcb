# Long positive subscripts whose first stop (a position one past the one
# before it, an NA, a 0, a negative) falls at each place of a block.
base <- c(9, 3, 17, 1, 12, 5, 20, 7, 14, 2, 19, 11, 4, 16, 8, 13, 6, 18, 10, 15)
p <- rep(base, 4) * 3
for(at in c(2, 15, 16, 17, 18, 31, 33, 60, 80)) {
  q <- p; q[at] <- q[at - 1] + 1
  x <- as.double(1:70); x[q] <- -1; cat(at, sum(x == -1), x[q[at]], length(x), "\n")
  q <- p; q[at] <- NA
  x <- as.double(1:70); x[q] <- 0; cat(at, sum(x == 0), length(x), "\n")
  q <- p; q[at] <- 0
  x <- as.double(1:70); cat(at, sum(x[q]), length(x[q]), "\n")
}
# The largest position decides the length a replacement grows to, wherever
# it lies in the subscript.
for(at in c(1, 2, 16, 17, 33, 64, 79, 80)) {
  q <- p; q[at] <- 100 + at
  x <- as.double(1:70); x[q] <- 5; cat(at, length(x), sum(!is.na(x) & x == 5), sum(is.na(x)), "\n")
  cat(at, sum(x[q]), "\n")
}
q <- p; q[40] <- -2
x[q]
x <- as.double(1:70)
x[c(3, 4)] <- 0; x[c(10, 9, 8)] <- 1; x[60:64] <- 2; x[c(5, 7, 6, 8)] <- 3
x
