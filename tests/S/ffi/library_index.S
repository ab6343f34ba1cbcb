# A search-list position given to is.loaded is named in the refusal as
# given (a large one was cut to 32 bits, NA named as 2147483647).
k <- 1e10
is.loaded("addone", k)
is.loaded("addone", NA)
is.loaded("addone", 0)
is.loaded("addone", 1)
