# mhreloc gives back the labels it was given, of any kind: the relocation
# of labels "a", "b", "c" (or 1.5, 2, 3, or a factor) is the relocation of
# the codes 1, 2, 3 in order of first appearance under the same random
# draws, each code turned back into its label.  Character labels used to
# stop in the routine's interface, non-whole ones came back truncated.
x <- c(0, 0.1, 5, 5.3, 11, 20, 4, 12)
codes <- c(1, 1, 2, 2, 3, 3, 1, 2)
labs <- list(c("a", "b", "c"), c(1.5, 2, 3), c(7, 3, 9), c(1e10, -4, 0))
for(m in c(1, 4, 6)) {
	set.seed(m)
	r <- mhreloc(x, codes, model = m)
	for(l in labs) {
		set.seed(m)
		s <- mhreloc(x, l[codes], model = m)
		cat(m, l, ":", if(identical(s, l[r])) "ok" else "MISMATCH", "\n")
	}
	set.seed(m)
	f <- mhreloc(x, factor(c("a", "b", "c"))[codes], model = m)
	cat(m, "factor:", if(is.factor(f) && all(as.character(f) == c("a", "b", "c")[r])) "ok"
		else "MISMATCH", "\n")
}
# labels and arguments refused by name (they reached the routine's
# interface, which named argument numbers)
mhreloc(x, c(1, 1, 2, NA, 2, 3, 3, 1))
mhreloc(numeric(0), numeric(0))
mhreloc(x, codes, model = NA)
mhreloc(x, codes, m = NA)
mhreloc(x, codes, digits = NA)
mhreloc(x, codes, noise = NA)
# with noise every variable must vary (log V of an empty box)
mhreloc(cbind(x, 1), codes, noise = T)
mhclust(x, model = NA)
mhclust(x, model = 1.5)
mhclust(x, model = 1:2)
mhclust(x, model = "a")
mhclust(x, noise = NA)
mhclust(x, scale = NA)
mhclust(x, shape = "a")
mhclust(x, digits = NA)
mhclust(x, c = Inf)
mhclust(c("a", "b", "c"))
# a data frame of numbers is clustered as its matrix
d <- data.frame(a = c(1, 2, 3, 10, 11), b = c(1, 2, 1, 5, 6))
identical(mhclust(d, model = 4), mhclust(as.matrix(d), model = 4))
set.seed(3); a <- mhreloc(d, c(1, 1, 2, 2, 2), model = 4)
set.seed(3); identical(a, mhreloc(as.matrix(d), c(1, 1, 2, 2, 2), model = 4))
