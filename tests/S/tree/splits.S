# Listing every split of one predictor, and dropping observations down a
# tree: cut points, missing values, levels in neither label, damaged tables.
a <- function(x, y, K, L, use = rep(1, length(y)), q = 1, size = 8) {
  r <- .C("allsplits", as.double(x), as.double(y), as.double(rep(1, length(y))),
    as.integer(K), as.integer(L), as.integer(use), as.integer(length(y)),
    l = character(size), r = character(size), imp = double(size), cut = double(size),
    nl = integer(size), ns = integer(1), as.integer(q))
  k <- r$ns
  cat("splits", k, "\n")
  if (k > 0) {
    print(round(r$imp[1:k], 5)); print(r$nl[1:k])
    if (K == 0) print(r$cut[1:k]) else { print(r$l[1:k]); print(r$r[1:k]) }
  }
  invisible(k)
}
# numeric: 3 distinct values give 2 cuts
a(c(3, 1, 2, 2), c(4, 0, 2, 2), 0, 0)
# constant predictor lists nothing
a(c(5, 5, 5), c(1, 2, 3), 0, 0)
# regression factor with level d absent: P - 1 = 2 splits along the means
a(c(1, 1, 2, 3, 3), c(5, 7, 0, 2, 2), 4, 0)
# classification factor with 3 present levels: 3 subsets, c never left
a(c(1, 2, 3, 3), c(1, 2, 2, 1), 4, 2)
# a child size of 2 leaves only the balanced division
a(c(1, 2, 3, 3), c(1, 2, 2, 1), 4, 2, q = 2)
a(1:3, 1:3, 0, 0, q = 0)
cat("after\n")
a(1:3, 1:3, 33, 0)
cat("after\n")

# the tree grown from y = 1 1 2 5 5 6 on x = 1..6
tr <- list(vars = c(1, 1, 0, 0, 1, 0, 0), nodes = c(1, 2, 4, 5, 3, 6, 7),
  l = c("<3.5", "<2.5", "", "", "<5.5", "", ""),
  r = c(">3.5", ">2.5", "", "", ">5.5", "", ""), n = c(6, 3, 2, 1, 3, 2, 1))
nx <- c(3.5, NA, 2.5, 0)
p <- function(name, tr, x, nlev = 0) .C(name, as.double(x), as.integer(tr$vars), tr$l, tr$r,
  as.integer(nlev), as.integer(tr$nodes), as.integer(tr$n), as.integer(length(tr$vars)),
  as.integer(length(x)), 1L, w = integer(length(x)), NAOK = T)$w
p("predict", tr, nx)
p("S_bwpred1", tr, nx)
w <- .C("S_bwpred2", as.double(nx), as.integer(tr$vars), tr$l, tr$r, 0L,
  as.integer(tr$nodes), as.integer(tr$n), 7L, 4L, w = single(28), NAOK = T)$w
print(matrix(round(w, 5), 4, byrow = T))
# a factor split: level c is in neither label
ft <- list(vars = c(1, 0, 0), nodes = c(1, 2, 3), l = c(":a", "", ""), r = c(":b", "", ""),
  n = c(4, 3, 1))
p("predict", ft, c(1, 2, 3), 3)
p("S_bwpred1", ft, c(1, 2, 3), 3)
print(.C("S_bwpred2", as.double(c(1, 2, 3)), as.integer(ft$vars), ft$l, ft$r, 3L,
  as.integer(ft$nodes), as.integer(ft$n), 3L, 3L, w = single(9))$w)
# a table whose right child is missing
bad <- list(vars = c(1, 0), nodes = c(1, 2), l = c("<1", ""), r = c(">1", ""), n = c(2, 1))
p("predict", bad, 5)
cat("after\n")
p("S_bwpred1", bad, 5)
cat("after\n")
