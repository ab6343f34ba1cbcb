# rowsum: sums of rows by group, groups in the order of their first rows;
# a missing value makes its group's sum missing.
x <- matrix(as.double(1:8), ncol = 2, dimnames = list(NULL, c("a", "b")))
rowsum(x, c(3, 1, 3, 2))
rowsum(c(1.5, 2, NA, 4), c("u", "v", "u", "v"))
rowsum(1:3, c(1, 1))
rowsum(c("a", "b"), 1:2)
rowsum(1:4, c(1, NA, 1, 2))
# -1 is an ordinary value, not a missing one
rowsum(c(-1, 2, 3), c(1, 1, 2))
rowsum(cbind(c(-1, -1, NA, 2), c(-1, 5, 6, -1)), c(1, 1, 2, 2))
cat("after\n")
