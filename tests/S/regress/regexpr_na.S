regexpr("a*", NA)
regexpr("a", c(NA, 1))
r <- regexpr("(a)(b)?", c(NA, 1), subpattern = -1)
attr(r, "match.length")
attr(r, "subpatterns")[[2]]
attr(attr(r, "subpatterns")[[1]], "match.length")
grep("1", c(1, NA, 21))
