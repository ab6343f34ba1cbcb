# The clustering functions given values of the wrong kind: each is refused
# in the library's words against the call typed (not inside matrix,
# storage.mode<-, x[, j], attr<- or a .Fortran call).  A 3-way array is no
# matrix of objects: mhclust used to string it out into one column and
# cluster its 24 cells as 24 observations.
a3 <- array(as.numeric(1:24), c(2, 3, 4))
td <- new("timeDate", .Data = list(as.integer(c(3653, 14000, NA)), as.integer(c(1000, 43200000, NA))))
df <- data.frame(a = c(1, 0, 1, 0), b = c(0, 1, 1, 0))
# data of three extents
agnes(a3)
diana(a3)
daisy(a3)
pam(a3, 2)
kmeans(a3, 2)
kmeans(matrix(c(0, 1, 10, 11), 4), a3)
mhclust(a3)
mhreloc(a3, 1:24)
hclust(a3)
hclust(sim = a3)
# values that are not numbers
mona(df)
mona(sum)
mona(quote(f(x)))
mona(td)
ellipsoidhull(df)
ellipsoidhull(y ~ x)
ellipsoidhull(td)
hclust(td)
hclust(sim = td)
hclust(sum)
mhclust(td)
mhreloc(td, 1:3)
# scale, shape and c the routines' single precision cannot hold
mhclust(c(0, 0.1, 0.2, 10, 10.1, 10.2), shape = 1e300)
mhclust(cbind(c(0, 0.1, 0.2, 10, 10.1, 10.2), c(1, 2, 3, 1, 2, 3)), scale = c(1, 1e39))
mhreloc(c(0, 0.1, 0.2, 10, 10.1, 10.2), c(7, 7, 3, 3, 3, 3), model = 4, c = 1e300)
# still taken: texts of binary digits and of numbers, hclust with neither
# dist nor sim (the routine's own message)
mona(matrix(c("0", "1", "1", "0", "1", "1"), 3))$data
ellipsoidhull(matrix(c("0", "1", "0", "0", "0", "1"), 3))$center
hclust()
