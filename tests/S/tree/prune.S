# Cost-complexity pruning of the tree grown from y = 1 1 2 5 5 6 on x = 1..6:
# nested subtrees, their complexities, test-set deviances, the subtree each
# complexity value selects, and the variant that collapses tied links at once.
tr <- list(nodes = c(1, 2, 4, 5, 3, 6, 7), n = c(6, 3, 2, 1, 3, 2, 1),
  l = c("<3.5", "<2.5", "", "", "<5.5", "", ""),
  yval = c(10, 4, 3, 6, 16, 15, 18) / 3, dev = c(76, 2, 0, 0, 2, 0, 0) / 3)
pr <- function(tr, ynew = double(0), where = integer(0), k = double(0), rule = 1, L = 0) {
  M <- length(tr$nodes); sz <- max(M, length(k))
  r <- .C("prune", as.integer(tr$nodes), as.integer(tr$n), tr$l, as.double(tr$yval),
    as.double(tr$dev), as.double(ynew), as.integer(length(ynew)), as.integer(L),
    as.integer(where), k = as.double(k), nk = as.integer(length(k)), row = integer(sz),
    dev = double(sz), tdev = double(sz), alpha = double(sz), leaves = integer(sz),
    as.integer(rep(1, M)), as.integer(M), ns = integer(1), as.integer(rule))
  s <- 1:r$ns
  cat("subtrees", r$ns, "\n")
  print(r$row[s]); print(round(r$dev[s], 5)); print(round(r$alpha[s], 5)); print(r$leaves[s])
  print(round(r$tdev[s], 5))
  if (length(k)) { print(r$nk); print(round(r$k, 5)) }
  invisible(r)
}
pr(tr)
pr(tr, c(1, 6), c(3, 7))
pr(tr, c(1, 6), c(3, 7), k = c(0.1, 1, 30))
# only nodes whose children are both leaves: the same sequence here
pr(tr, rule = 0)
# three nodes: the tree and the root, alpha = root deviance - leaves' deviances
pr(list(nodes = 1:3, n = c(6, 2, 4), l = c(":b", "", ""), yval = c(1, 2, 1),
  dev = c(7.638170, 0, 0)))
# a root alone: a sequence of one
pr(list(nodes = 1, n = 6, l = "", yval = 3, dev = 25))

b <- .C("S_bwprune2", M = 7L, as.integer(tr$nodes), leaf = as.integer(tr$l == ""),
  as.double(tr$dev), double(7), as.double(tr$n), as.double(tr$l != ""), alive = integer(7),
  1:7, g = double(7), integer(7), double(7), alpha = double(7), node = integer(7),
  leaves = integer(7), R = double(7), Q = double(7))
s <- 1:b$M
b$M
print(b$alpha[s]); print(b$node[s]); print(b$leaves[s]); print(round(b$R[s], 5)); print(b$Q[s])
print(b$alive); print(b$leaf)
