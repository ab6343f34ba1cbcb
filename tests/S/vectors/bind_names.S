# The names of a vector (or the tags of a list) name the other dimension
# of the bound matrix; a later argument's names replace an earlier one's.
rbind(c(x = 1, y = 2), c(p = 3, q = 4))
cbind(x = 1:2, y = c(u = 3, v = 4))
rbind(list(a = 1, b = "x"), list(a = 2, b = "y"))
rbind(c(x = 1, y = 2), matrix(1:4, 2, dimnames = list(NULL, c("m", "n"))))
# the names fix the other extent: a longer vector is cut with a warning
rbind(c(x = 1, y = 2), 1:3)
rbind(c(x = 1, y = 2), c(p = 1, q = 2, r = 3))
