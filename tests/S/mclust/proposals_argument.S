# mhreloc's number of proposals m infinite (once the count 2^63 - 1, run until
# killed), beyond 2^31, negative, missing or a string: refused naming m.
# Then a good call: two groups far apart keep their labels.
x <- c(0, 0.1, 0.2, 10, 10.1, 10.2)
mhreloc(x, c(7, 7, 3, 3, 3, 3), model = 4, m = Inf)
mhreloc(x, c(7, 7, 3, 3, 3, 3), model = 4, m = 1e10)
mhreloc(x, c(7, 7, 3, 3, 3, 3), model = 4, m = -1)
mhreloc(x, c(7, 7, 3, 3, 3, 3), model = 4, m = NA)
mhreloc(x, c(7, 7, 3, 3, 3, 3), model = 4, m = "a")
set.seed(2)
mhreloc(x, c(7, 7, 3, 3, 3, 3), model = 4, m = 50)
