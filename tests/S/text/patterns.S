gsub("x*", "-", "abc")
gsub("b*", "-", "abc")
sub("b*", "-", "abc")
gsub("([a-z]+)-([0-9]+)", "\\2:\\1", "ab-12 cd-3")
sub("o", "0", c("foo", "bar"))
x <- strsplit(c(",a", "abc", "a,"), c(",", "", ","))
x[[1]]
x[[2]]
x[[3]]
r <- regexpr("(a)(b)?", c("ac", "zz"), subpattern = -1)
r[1]
r[2]
attr(r, "match.length")
s <- attr(r, "subpatterns")
s[[2]]
r2 <- regexpr("b+", c("abbc", "xyz"))
r2[1]
r2[2]
attr(r2, "match.length")
s[[1]][1]
regexpr("", "a")
gsub("(", "x", "a")
regMatch(c("a", "b"), c("cat", "bat", "dog"))
