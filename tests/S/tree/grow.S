# Growing regression and classification trees: node tables worked out by
# hand, the root-only tree of a constant response, ties between predictors,
# observations left out of the fit, and the limits on factor levels.
g <- function(x, y, nlev, use = rep(1, length(y)), w = rep(1, length(y)),
              minsize = 2, mincut = 1, mindev = 0) {
  n <- length(y); nv <- length(nlev) - 1; L <- nlev[nv + 1]
  size <- 2 * max(sum(use != 0), 1) - 1
  r <- .C("grow", as.double(x), as.double(y), as.double(w), as.integer(nlev),
    as.integer(use), as.integer(n), as.integer(nv), nodes = integer(size),
    vars = integer(size), l = character(size), r = character(size),
    n = integer(size), dv = double(size), yval = double(size),
    yprob = double(size * max(L, 1)), as.integer(minsize), as.integer(mincut),
    as.double(mindev), M = integer(1), where = integer(n))
  m <- r$M
  cat("rows", m, "\n")
  print(r$nodes[1:m]); print(r$vars[1:m]); print(r$l[1:m]); print(r$r[1:m])
  print(r$n[1:m]); print(round(r$dv[1:m], 5)); print(round(r$yval[1:m], 5))
  if (L > 0) print(round(matrix(r$yprob[1:(m * L)], ncol = L, byrow = T), 5))
  print(r$where)
  invisible(r)
}
# regression: cuts 3.5, then 2.5 and 5.5
g(1:6, c(1, 1, 2, 5, 5, 6), c(0, 0))
# observation 7 is left out of the fit but still gets its leaf; the zero
# weight first in the list must not make the means 0/0
g(c(1:6, 2.6), c(1, 1, 2, 5, 5, 6, 100), c(0, 0), use = c(1, 1, 1, 1, 1, 1, 0),
  w = c(0, 1, 1, 1, 1, 1, 1))
# classification with a factor predictor (levels a, b, c): b against a and c
g(c(1, 1, 2, 2, 3, 3), c(1, 1, 2, 2, 1, 1), c(3, 2))
# a constant response gives the root alone
g(c(1, 2, 3, 4), c(7, 7, 7, 7), c(0, 0))
# equal best scores: the lower column splits
g(c(1, 2, 3, 4, 1, 2, 3, 4), c(0, 0, 1, 1), c(0, 0, 0))
# no observation used: the root, count 0, and row 1 for everyone
g(c(1, 2, 3), c(1, 2, 1), c(0, 2), use = c(0, 0, 0))
# limits
g(1:4, c(1, 2, 1, 2), c(33, 2))
cat("after\n")
g(1:4, 1:4, c(0, 129))
cat("after\n")
