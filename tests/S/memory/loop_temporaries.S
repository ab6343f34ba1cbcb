# A loop whose passes throw their values away gives back, pass by pass,
# what each pass took: the values and also the new values handed to the
# operators and one-line wrappers inside (a closure's value, an operator's
# value, an operand converted to the other's mode), headers and data alike.
# So a loop of 100000 passes leaves the storage in use where a loop of 10000
# leaves it: what the first passes keep for the next ones is the same, and
# the two differ at most by the odd block the allocator keeps or gives back
# in between (a few hundred bytes), where a header or vector kept a pass
# would add 90000 of them (2.8 megabytes at the least).
mem <- function() .C("mem_size", as.integer(0))[[1]]
tally <- function() .C("S_tle_mem_tally_report", integer(2), integer(2), as.integer(2))[[1]][1]
f1 <- function(n, size) { s <- size(); for (i in 1:n) c(1, 2, 3) + i; size() - s }
f2 <- function(n, size) { x <- as.double(1:1000); s <- size(); for (i in 1:n) x + i; size() - s }
f3 <- function(n, size) { x <- as.double(1:10); s <- size(); for (i in 1:n) x * 2 + 1; size() - s }
f4 <- function(n, size) { x <- as.double(1:10); s <- size(); for (i in 1:n) exp(x * i); size() - s }
f5 <- function(n, size) { x <- 1:10; s <- size(); for (i in 1:n) as.double(x + i); size() - s }
f6 <- function(n, size) { s <- size(); for (i in 1:n) c(i, 2)[[2]]; size() - s }
f7 <- function(n, size) { s <- size(); for (i in 1:n) -c(i, 2); size() - s }
# each case run once to set up what the passes keep, then compared
same <- function(size) {
  r <- logical(0)
  for (f in list(f1, f2, f3, f4, f5, f6, f7)) { f(100, size); r <- c(r, abs(f(100000, size) - f(10000, size)) < 1000) }
  r
}
# the data blocks in use
same(mem)
# blocks and header buckets, once the tally counts them
invisible(.C("S_tle_mem_tally_reset"))
same(tally)
# the values the passes computed
x <- 1:10
f <- function(v) { s <- 0; for (i in 1:100) s <- s + sum(as.double(v + i)) + (c(1, 2, 3) + i)[3] + c(i, 2)[[2]]; s }
f(x)
