# The tree routines called through .C with vectors shorter than their
# sizes say, and sizes that are huge, negative or NA: each is refused before
# anything is read or written.
vars <- as.integer(c(1, 1, 0, 0, 1, 0, 0))
nodes <- as.integer(c(1, 2, 4, 5, 3, 6, 7))
l <- c("<3.5", "<2.5", "", "", "<5.5", "", "")
r <- c(">3.5", ">2.5", "", "", ">5.5", "", "")
n <- as.integer(c(6, 3, 2, 1, 3, 2, 1))
x <- as.double(c(3.5, 2.5, 0, 6))
.C("predict", x, vars, l, r, 0:0, nodes, n, 7:7, 100000:100000, 1:1, w = integer(4), NAOK = T)
.C("predict", x, vars[1:2], l, r, 0:0, nodes, n, 7:7, 4:4, 1:1, w = integer(4), NAOK = T)
.C("predict", x, vars, l, r, 0:0, nodes, n, 7:7, 4:4, 1:1, w = integer(1), NAOK = T)
.C("predict", x, vars, l, r, 0:0, nodes, n, -7:-7, 4:4, 1:1, w = integer(4), NAOK = T)
y <- as.double(c(1, 1, 2, 5, 5, 6))
.C("grow", as.double(1:6), y, as.double(rep(1, 6)), c(0:0, 0:0), rep(1:1, 6), 100000:100000, 1:1, node = integer(11), var = integer(11), left = character(11), right = character(11), n = integer(11), dev = double(11), yval = double(11), yprob = double(11), 2:2, 1:1, 0.01, M = integer(1), where = integer(6))
.C("grow", as.double(1:6), y, as.double(rep(1, 6)), c(0:0, 0:0), rep(1:1, 6), 6:6, 1:1, node = integer(3), var = integer(3), left = character(3), right = character(3), n = integer(3), dev = double(3), yval = double(3), yprob = double(3), 2:2, 1:1, 0.01, M = integer(1), where = integer(6))
# right sizes: 3.5 goes right then left (row 6), 2.5 left then right
# (row 4), 0 left twice (row 3), 6 right twice (row 7)
.C("predict", x, vars, l, r, 0:0, nodes, n, 7:7, 4:4, 1:1, w = integer(4), NAOK = T)$w
# shrinking, drawing and the splits of one predictor
mk <- c("<3.5", "<2.5", "", "", "<5.5", "", "")
dv <- as.double(c(28.8, 0.7, 0, 0, 0.7, 0, 0))
yv <- as.double(c(3.3, 1.3, 1, 2, 5.3, 5, 6))
.C("shrink", nodes, mk, dv, 7:7, 0:0, as.double(1), 1:1, v = 1 / as.double(n), yhat = double(7), yv[1:3], as.double(2), 1:1, 1:1, size = double(1), tdev = double(7))
.C("shrink", nodes, mk, dv, 7:7, 0:0, as.double(1), 1:1, v = 1 / as.double(n), yhat = double(7), yv, as.double(2), 9:9, 1:1, size = double(1), tdev = double(7))
.C("post", vars, l, r, character(7), character(7), double(1), 100000:100000, "t", "f.ps", as.double(10), x = double(7), y = double(7))
.C("allsplits", as.double(1:6), y, as.double(rep(1, 6)), 0:0, 0:0, rep(1:1, 6), 100000:100000, left = character(5), right = character(5), improve = double(5), cut = double(5), nleft = integer(5), ns = integer(1), 1:1)
.C("post", vars, l, r, character(1), character(7), double(1), 7:7, "t", "f.ps", as.double(10), x = double(7), y = double(7))
# a stump (root deviance 8, two pure leaves) whose node count says 100000
.C("prune", 1:3, as.integer(c(4, 2, 2)), c("<1", "", ""), as.double(c(2, 1, 3)), as.double(c(8, 0, 0)), double(0), 0:0, 0:0, integer(0), k = double(0), nk = 0:0, row = integer(3), dev = double(3), tdev = double(3), alpha = double(3), leaves = integer(3), integer(3), 100000:100000, ns = integer(1), 1:1)
# right sizes: collapsing the root costs (8 - 0) / (2 - 1) = 8
.C("prune", 1:3, as.integer(c(4, 2, 2)), c("<1", "", ""), as.double(c(2, 1, 3)), as.double(c(8, 0, 0)), double(0), 0:0, 0:0, integer(0), k = double(0), nk = 0:0, row = integer(3), dev = double(3), tdev = double(3), alpha = double(3), leaves = integer(3), integer(3), 3:3, ns = integer(1), 1:1)[c("row", "dev", "alpha", "leaves", "ns")]
