# rowsum: sums of rows by group, groups in sorted order (level order for a
# factor), or with reorder = F in the order of their first rows; a missing
# value makes its group's sum missing.
x <- matrix(as.double(1:8), ncol = 2, dimnames = list(NULL, c("a", "b")))
rowsum(x, c(3, 1, 3, 2), reorder = F)
rowsum(x, c(3, 1, 3, 2))
rowsum(c(1.5, 2, NA, 4), c("u", "v", "u", "v"))
rowsum(1:3, c(1, 1))
rowsum(c("a", "b"), 1:2)
rowsum(1:4, c(1, NA, 1, 2))
rowsum(1:2, 1:2, reorder = NA)
# -1 is an ordinary value, not a missing one
rowsum(c(-1, 2, 3), c(1, 1, 2))
rowsum(cbind(c(-1, -1, NA, 2), c(-1, 5, 6, -1)), c(1, 1, 2, 2))
# factor groups: level order, or first rows; text groups sorted
f <- factor(c("b", "a", "b", "c", "a"), levels = c("c", "b", "a"))
rowsum(1:5, f)
rowsum(1:5, f, reorder = F)
rowsum(1:5, c("b", "a", "b", "c", "a"))
# the numeric columns of a data frame
rowsum(data.frame(a = 1:4, b = c(2.5, 3, 4, 5)), c(2, 2, 1, 1))
# NA makes a group NA; a NaN of the data, or Inf - Inf, gives NaN
rowsum(c(NA, NaN, 1, NaN, 2, 3), c(1, 1, 2, 2, 3, 3))
rowsum(c(Inf, -Inf, Inf, 1), c(1, 1, 2, 2))
# one group; as many groups as rows; no rows
rowsum(c(1, 2, 4), c(7, 7, 7))
rowsum(c(5, 7, 9), c(30, 10, 20))
dim(rowsum(double(0), double(0)))
# 10^6 rows: three groups (sums by the closed forms), and 10^6 groups
k <- 1:10^6
r <- rowsum(k, k %% 3)
all(r == c(166666833333, 166667166667, 166666500000))
dimnames(r)[[1]]
r <- rowsum(k, -k)
c(dim(r), all(r == 10^6:1))
cat("after\n")
