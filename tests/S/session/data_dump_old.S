# The old dump form keeps element names on the elements themselves: a list
# whose names are held in a names component is written with each element's
# name line, and the old class vector as its "class" component.
w <- list(1.5, "u")
names(w) <- c("a", "b")
class(w)
data.dump("w", file = "w.txt", old = T)
d <- readLines("w.txt")
d[1:3]
# from the data list's mode line on
cat(d[-(1:4)], sep = "\n")
# the object itself is not changed by the dump
class(w)
names(w)
# a list whose elements carry their names is written as it is
v <- list(p = 1.5, q = "u")
data.dump("v", file = "v.txt", old = T)
cat(readLines("v.txt"), sep = "\n")
# both read back with their names
data.restore("w.txt")
names(w)
w$b
data.restore("v.txt")
names(v)
