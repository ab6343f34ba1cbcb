# A request for more elements than a vector can have names the count
# asked for (2^64 here, which no integer holds); lists given to match and
# sort get a plain message about their mode.
matrix(0, 2^32, 2^32)
rep(1:3, 2^62)
sort(list(3, 1))
sort(list())
match(list(list(1)), list(list(1)))
match(1, list(list(1)))
duplicated(list(sum))
match(list(1, 2), list(1, 2))
duplicated(list(c(1, 1)))
