l <- list(1, "x")
names(l) <- c("a", "")
l
k <- list(l, 2)
names(k) <- c("in", "b")
k
