# aperm moves the cells of arrays only: a data frame answers dim with its
# rows and variables but holds its variables, and was once read as a
# 20 by 2 array of cells past the end of its two components; the
# permuting routine refuses data shorter than the extents say and a
# permutation that names a dimension twice.
df <- data.frame(a = c(1.5, 2, 3), b = c(4, 5, 6))
aperm(df)
aperm(df[0, ])
dc <- data.frame(a = 1:2, b = c("u", "v"))
aperm(dc)
a <- array(1:24, c(2, 3, 4))
b <- aperm(a, c(3, 1, 2))
dim(b)
c(b[4, 2, 3], a[2, 3, 4], b[1, 1, 2], a[1, 2, 1])
l <- list(1, "a", 2, "b")
dim(l) <- c(2, 2)
aperm(l)
aperm(matrix(c("p", "q", "r", "s"), 2))
.C("gt", 1:2, 8, c(20, 2), 2, c(0, 1))
.C("gt", as.double(1:6), 8, c(2, 3), 2, c(0, 0))
.C("gt", as.double(1:6), 8, c(2, -3), 2, c(1, 0))
.C("gt", as.double(1:6), 8, c(2, 3), 2, c(1, 0))[[1]]
