# The grouped summaries take the group codes as numbers (or texts of
# numbers); a list of lists or a call is refused against the call typed.
# cx.shape shapes a result like a value as long as it.
igroupSums(c(1, 2, 3), list(1, list(2), 1))
igroupMeans(c(1, 2, 3), quote(g(x)))
igroupSums(c(1, 2, 3), c("1", "2", "1"))
igroupSums(c(1, 2, 3), list(1, 2, 1))
cx.shape(c(1, 2, 3), c(a = 1, b = 2))
cx.shape(c(1, 2), sum)
cx.shape(c(1, 2), c(a = 5, b = 6))
log(c(8, 4, 2, 1), base = c(2, 4, 8))
log(c(8, 4, 16, 1), base = c(2, 4))
cx.shape(c(1, 2), data.frame(a = 1:3, b = 4:6))
