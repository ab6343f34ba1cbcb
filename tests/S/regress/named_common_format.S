# The numbers of a named vector share one width and one notation, as those
# of an unnamed vector do; an array of one dimension prints under the names
# of that dimension.
c(a = 1.5, b = -2)
c(1.5, -2)
c(x = 1, y = 10.123456789)
c(a = 1e10, b = 1)
array(1:3, 3, list(c("a", "b", "c")))
array(c(1.5, 2, 3), 3, list(c("a", "b", "c")))
array(1:3, 3)
array(1:3, 3, list(NULL))
