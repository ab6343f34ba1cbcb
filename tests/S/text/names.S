make.names(c("1x", " a b", "", "x$y"))
make.names(c("ok.name", "a_b", "  9"))
pmatch(c("me", "mea", "x"), c("mean", "median"))
pmatch(c("mean", "me"), c("mean", "median"))
pmatch(c("", "m"), c("mean", "m"), nomatch = 0)
grep("b", c("abc", "xyz", "b"))
grep("B", c("abc", "xyz", "b"), ignore.case = T, value = T)
grep("^a|z$", c("abc", "xyz", "b"))
grep(".", c("a.c", "abc"), fixed = T)
grep("q", "abc")
x <- c("abcdef", "uvwxyz")
substring(x, 2, 3) <- c("XYZ", "-")
x
u <- unpaste(c("a/b/c", "d", "e//f"))
length(u)
u[[1]]
u[[2]]
u[[3]]
unpaste("x,y", sep = ",")
