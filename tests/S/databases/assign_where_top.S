# An object stored in the working data by assign(where = 1) is what its name
# gives afterwards, also when a top-level assignment of an earlier task made it.
a1 <- 0
assign("a1", 1, where = 1)
a1
get("a1", where = 1)
kk <- function() "old"
f <- function() assign("kk", function() "new", where = 1)
f()
kk()
b1 <- 5
assign("b1", 6)
b1
