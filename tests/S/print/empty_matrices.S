# A matrix without rows shows its column header, one without columns its
# row labels under an empty header; with neither, or an array with an
# empty extent, its extents.
matrix(0, 0, 3)
m <- matrix(0, 0, 3)
dimnames(m) <- list(NULL, c("a", "bb", "ccc"))
m
matrix(1, 0, 20)
matrix(0, 3, 0)
m <- matrix("", 3, 0)
dimnames(m) <- list(c("x", "yy", "z"), NULL)
m
matrix(0, 0, 0)
matrix(T, 0, 2)
array(0, c(2, 0, 3))
l <- list()
dim(l) <- c(0, 2)
l
