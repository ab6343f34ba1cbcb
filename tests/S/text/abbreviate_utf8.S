# Abbreviation counts and drops a character written in several bytes of
# UTF-8 as one character, so no result holds a cut character; texts of
# single bytes abbreviate as before.
cases <- list(list("\303\204rger \303\274ber", 3, F, "\303\204r\303\274"),
	list("na\303\257ve caf\303\251", 3, F, "nac"),
	list("na\303\257ve caf\303\251", 3, T, "n\303\257c\303\251"),
	list("\303\251t\303\251 \303\240 Z\303\274rich", 4, T, "\303\251\303\251\303\240Z\303\274"),
	list("\346\227\245\346\234\254\350\252\236\343\201\256\343\203\206\343\202\255\343\202\271\343\203\210", 2, F,
		"\346\227\245\346\234\254"),
	list("International Business Machines", 8, T, "IntrnBsM"),
	list("abcdef", 0, T, "a"),
	list("abcdef", 1000000, T, "abcdef"))
for(k in cases) print(abbreviate(k[[1]], k[[2]], use.classes = k[[3]]) == k[[4]])
# A missing text stays missing.
a <- abbreviate(as.string(c("International", "-", "Business"), na.string = "-"), 4)
a
is.na(as.string(a))
