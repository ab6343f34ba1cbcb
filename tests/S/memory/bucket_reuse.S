# Header buckets a frame gives back are kept for the next new bucket, up to
# a bound.  Whatever the way a bucket came, the values in its headers are
# the ones written, and the memory tally counts a kept bucket as given back
# and a bucket taken again as new: a call's count is the same each time.
.C("S_tle_mem_tally_reset")
tally <- function() .C("S_tle_mem_tally_report", integer(2), integer(2), as.integer(2))[[1]][1]
# n one-element results, each a new header: about n / 75 buckets
f <- function(n) { l <- as.list(1:n); for (i in 1:n) l[[i]] <- l[[i]] + 1; s <- 0; for (i in 1:n) s <- s + l[[i]]; s }
f(1000) == 1000 * 1001 / 2 + 1000
# the tally after calls is the same, however many calls and buckets
g <- function(n, k) { t0 <- tally(); for (j in 1:k) f(n); tally() - t0 }
w <- g(1000, 1)
g(1000, 1) == g(1000, 20) && g(1000, 1) == g(3000, 5)
# the count a call holds at its peak is the same with buckets new or kept
h <- function(n) { t0 <- tally(); l <- as.list(1:n); for (i in 1:n) l[[i]] <- l[[i]] * 2; d <- tally() - t0; c(d, sum(unlist(l))) }
a <- h(30000)
b <- h(30000)
all(a == b) && a[2] == 30000 * 30001
# more buckets than the bound holds (400000 headers, over 5000 buckets):
# the rest go back to the heap and the values still hold
a <- h(400000)
b <- h(400000)
all(a == b) && a[2] == 400000 * 400001
f(1000) == 1000 * 1001 / 2 + 1000
# at the top level: lists made by one task and replaced in the next
l <- as.list(1:20000)
for (i in 1:20000) l[[i]] <- l[[i]] + 1
for (i in 1:20000) l[[i]] <- l[[i]] * 3
sum(unlist(l)) == 3 * (20000 * 20001 / 2 + 20000)
l[[1]] == 6 && l[[20000]] == 60003
# nested calls at several depths, each making and giving back buckets
r <- function(d, n) if (d == 0) f(n) else r(d - 1, n) + f(n)
r(5, 2000) == 6 * (2000 * 2001 / 2 + 2000)
r(5, 2000) == 6 * (2000 * 2001 / 2 + 2000)
