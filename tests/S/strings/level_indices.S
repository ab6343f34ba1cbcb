# Level indices with the levels attached: the codes are each text's place
# among the sorted distinct texts, and the levels are those texts.
cases <- list(c("b", "a", "b", "c"), c("\303\251", "a", "", "\303\251", "z"),
	c("k1", "k10", "k2", "k1"), "x")
codes <- list(c(2, 1, 2, 3), c(4, 2, 1, 4, 3), c(1, 2, 3, 1), 1)
levs <- list(c("a", "b", "c"), c("", "a", "z", "\303\251"), c("k1", "k10", "k2"), "x")
for(i in seq(along = cases)) {
	r <- levelsIndex(as.string(cases[[i]]), with.levels = T)
	print(c(is.integer(r), all(as.vector(unclass(r)) == codes[[i]]),
		length(attr(r, "levels")) == length(levs[[i]]) && all(attr(r, "levels") == levs[[i]])))
}
# Levels given, one text without a level: NA with the warning, levels kept.
r <- levelsIndex(as.string(c("b", "a", "q"), levels = c("b", "a")), with.levels = T)
as.vector(unclass(r))
attr(r, "levels")
# Missing strings have no level and are not among the standard levels.
for(s in list(as.string(c("x", "-", "y", "x"), na.string = "-"),
	as.string(c("-", "b", "-", "a"), na.string = "-", levels = T))) {
	print(standardLevels(s))
	r <- levelsIndex(s, with.levels = T)
	print(as.vector(unclass(r)))
	print(attr(r, "levels"))
}
