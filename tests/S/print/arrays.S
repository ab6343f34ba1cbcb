# An array of three or more dimensions prints as its matrices, one for each
# combination of the further indices, the first of them varying fastest,
# under ", , " and those indices (or their dimnames), each matrix followed
# by an empty line.
array(1:12, c(2, 3, 2))
array(1:16, c(2, 2, 2, 2))
array(c(1.5, 2, 3, 4, 5, 6, 7, 8), c(2, 2, 2), dimnames = list(c("a", "b"), c("x", "y"), c("first", "second")))
array(c("p", "q\n"), c(1, 1, 2))
