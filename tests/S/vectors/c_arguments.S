# Library functions that pass their arguments to compiled routines coerce
# them to the types the routines read, and check their lengths first.
symbol.C(1)
symbol.For("abc")
unpaste("a/b", 1)
unpaste(c("a/b", "c"), "/")
unpaste("a b", c("/", " "))
unpaste("a/b", character(0))
group.sums(1:10, 1)
group.sums(c(1, 2, 3), c(1, 2, 1))
