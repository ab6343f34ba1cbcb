# Shrinking the fitted values of the tree grown from y = 1 1 2 5 5 6 on
# x = 1..6 (v = 1/count), then node deviance totals and level-name labels.
tr <- list(nodes = c(1, 2, 4, 5, 3, 6, 7), n = c(6, 3, 2, 1, 3, 2, 1),
  l = c("<3.5", "<2.5", "", "", "<5.5", "", ""),
  yval = c(10, 4, 3, 6, 16, 15, 18) / 3, dev = c(76, 2, 0, 0, 2, 0, 0) / 3)
sh <- function(alpha, ynew = c(1, 6), where = c(3, 7)) {
  na <- length(alpha)
  .C("shrink", as.integer(tr$nodes), tr$l, as.double(tr$dev), 7L, 0L, as.double(alpha),
    as.integer(na), v = 1 / as.double(tr$n), yhat = double(7), as.double(tr$yval),
    as.double(ynew), as.integer(where), as.integer(length(ynew)), size = double(na),
    tdev = double(if (na < 2) 7 else na))
}
r <- sh(1)
round(r$yhat, 5); round(r$v, 5); round(r$tdev, 5)
r <- sh(c(1, 0.5))
round(r$size, 5); round(r$tdev, 5)
r <- sh(0.5)
round(r$yhat, 5); round(r$v, 5)
sh(0)
cat("after\n")
sh(1.5)
cat("after\n")

# squared residuals, weight 2 on the first observation
d <- .C("S_bwdev3", 7L, as.integer(tr$nodes), parent = integer(7), pass = double(7),
  own = double(7), as.double(c(0, 1, 2, 5, 5, 7)), 6L, as.double(tr$yval), c(3L, 3L, 4L, 6L, 6L, 7L),
  as.double(c(2, 1, 1, 1, 1, 1)))
d$parent; round(d$pass, 5); round(d$own, 5)
# log-probabilities; a zero probability of an observed class gives -Inf
d <- .C("S_bwdev2", 3L, 1:3, parent = integer(3), pass = double(3), own = double(3),
  c(2L, 2L, 1L, 1L, 1L, 1L, 1L), 7L, c(4/6, 0, 1, 2/6, 1, 0), c(2L, 2L, 3L, 3L, 3L, 3L, 2L),
  rep(1.0, 7))
round(d$pass, 5); round(d$own, 5)
# a loss table indexed by each node's class
d <- .C("S_bwdev1", 3L, 1:3, parent = integer(3), pass = double(3), own = double(3),
  c(2L, 2L, 1L, 1L, 1L, 1L), 6L, c(1L, 2L, 1L), c(2L, 2L, 3L, 3L, 3L, 3L), rep(1.0, 6), 2L,
  as.double(c(0, 1, 1, 0)))
d$pass; d$own
.C("S_bwdev3", 3L, 1:3, integer(3), double(3), double(3), 1.5, 1L, double(3), 4L, 1.5)
cat("after\n")

# labels made of level names
.C("prlab", out = character(6), c("<2.5", ":ac", ""), c(">2.5", ":b", ""),
  c("low", "mid", "high"), c(1L, 2L, 0L), c(0L, 3L), 3L)$out
.C("prlab", out = character(2), ":ad", ":b", c("low", "mid", "high"), 1L, 3L, 1L)$out
.C("prlab", out = character(2), "a%s", ":b", c("low", "mid", "high"), 1L, 3L, 1L)$out
