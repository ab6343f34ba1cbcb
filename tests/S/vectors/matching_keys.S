# Integers are 64 bits wide: values alike in their low half stay apart.
z <- as.integer(c(2^32 + 1, 1, 2^33, 0, -2^32, NA, 2147483647))
duplicated(z)
match(c(1, 0, 2147483647, NA, 2^33), z)
# Both zeros are one value; NA and NaN are each their own value.
x <- c(0, -0, NA, NaN, Inf, -Inf, NA, NaN, Inf, 1e-300)
duplicated(x)
match(c(-0, NaN, NA, -Inf, 1e-300, 2), x)
unique(x)
# Missing values and sets of values left out of the table.
duplicated(c(NA, 1, NA, 1), incomparables = T)
duplicated(c(1, 2, 1, 2, 3, 3), incomparables = c(1, 3))
duplicated(c(0, 1, 0, -0, 1), incomparables = 0)
duplicated(c(0, NA, -0, NA, 0), incomparables = T)
duplicated(c(0L, 5L, 0L, NA, 5L))
match(c(1, 2, 3, NA), c(3, 1, 1, 2, NA), incomparables = 1)
match(c(1, 2, 3, NA), c(3, 1, 1, 2, NA), incomparables = T)
match(c(4, 9, 2), c(9, 4, 4), nomatch = 0)
# Logical and single precision vectors.
duplicated(c(T, F, NA, T, F, NA))
unique(c(T, F, NA, T, F, NA))
s <- as.single(c(0, -0, 1.5, NA, 1.5, 2))
duplicated(s)
match(as.single(c(2, 1.5, -0)), s)
storage.mode(unique(s))
# Names go with the elements kept.
unique(c(a = 1, b = 2, c = 1, d = NA))
# Tables that grow well past their first size: 100000 distinct items twice.
n <- 100000
i <- c(1:n, n:1)
d <- duplicated(i)
c(sum(d), all(d == (1:(2 * n) > n)))
m <- match(c(n:1, 0, -1), i)
c(all(m[1:n] == n:1), is.na(m[n + 1:2]))
# Whole numbers as doubles differ in their high bits only.
w <- c(1:n, n:1) * 2^40
c(length(unique(w)), all(match(w, w) == c(1:n, n:1)))
f <- c((1:n) / 8, (n:1) / 8, 0.1)
c(sum(duplicated(f)), all(match(f, unique(f)) == c(1:n, n:1, n + 1)))
h <- as.integer(c(1:n, 1:n) * 2^32)
c(sum(duplicated(h)), all(match(h, h) == c(1:n, 1:n)))
