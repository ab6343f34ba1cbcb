# Complex values with missing values: the numbers by real part, then
# imaginary part, and the missing ones after them in input order, in
# either direction (the comparator ties NA with everything, which used to
# leave the whole vector unsorted).
z <- c(3+1i, NA, 1+1i, 2+0i, NA, 0+1i, 5-1i, 4+4i, 1+0i)
order(z)
order(z, decreasing = T)
sort(z)
order(c(as.complex(20:1), NA, as.complex(40:21)))
# The missing integer (the largest) comes last in decreasing order too.
order(c(2L, 1L, NA), decreasing = T)
sort(c(3L, NA, 1L, 2L), decreasing = T)
order(c(T, NA, F), decreasing = T)
sort(c(3.5, NA, 1, 2), decreasing = T)
# Several keys: ties of the first broken by the next.
order(c(2, 1, 2, 1), c(4, 3, 2, 1))
order(c(2, 1, 2, 1), c(4, 3, 2, 1), decreasing = T)
order(c("b", "a", "b", "a"), c(3, 1, 1, 2))
order(c(1, 2), 1:3)
order(integer(0), integer(0))
# A factor sorts by its levels and stays a factor.
f <- factor(c("lo", "hi", "mid", "hi"), levels = c("lo", "mid", "hi"))
sort(f)
sort(f, decreasing = T)
sort(c("b", "c", "a"), decreasing = T)
# Long vectors with missing values take the radix path for a complete
# order; a partial order at every position takes the quicksort: the two
# give the same positions (numbers, singles, integers decreasing, with
# ties and both zeros).
v <- as.double((1:1000 * 37) %% 101) - 50
v[v == 0][c(T, F)] <- -0
v[seq(3, 1000, by = 7)] <- NA
all(order(v) == sort.list(v, 1:1000))
all(order(v, decreasing = T) == sort.list(v, 1:1000, decreasing = T))
s <- as.single(v)
all(order(s) == sort.list(s, 1:1000))
all(order(s, decreasing = T) == sort.list(s, 1:1000, decreasing = T))
i <- as.integer(v)
all(order(i, decreasing = T) == sort.list(i, 1:1000, decreasing = T))
o <- order(i, decreasing = T)
c(all(i[o[1:857]][-1] <= i[o[1:857]][-857]), all(o[858:1000] == seq(3, 1000, by = 7)))
