t(list(1, 2))
l <- list(1, "a", T, 1:3, NULL, list(1, 2)); dim(l) <- c(2, 3); l
dimnames(l) <- list(c("r1", "r2"), c("A", "B", "C")); l
