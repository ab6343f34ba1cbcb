# A list is a table of columns for matching: unique keeps its distinct
# rows in every column (it used to pick columns by the rows' flags).
unique(list(a = c(1, 1, 2, 1), b = c("x", "x", "y", "x")))
unique(list(a = c(2, 2), b = c(NA, NA)))
u <- unique(data.frame(a = c(1, 1, 2), b = c("x", "x", "y")))
u$a
attr(u, "row.names")
# quantile of no probabilities, cut of no values or only missing ones
quantile(c(3, 1, 2), probs = numeric(0))
cut(numeric(0), 2)
cut(c(NA, NA), 3, labels = c("a", "b", "c"))
# a count of 2.5 intervals is 2: breaks 0.991, 5.5, 10.009 (the top of the
# range used to fall outside every interval)
cut(1:10, 2.5)
cut(1:10, Inf)
# join.index walks runs of sorted codes: unsorted codes, NA codes before
# others and codes below 1 (whose rows the walk never reaches) are refused
join.index(c(2, 1), c(1, 2))
join.index(c(1, 1), c(3, 2))
join.index(c(NA, 1), 1)
join.index(c(0, 1), c(0, 1), all.x = T)
join.index(c(1, 1, 2, NA), c(1, 2, NA))
# a negative number of bins
tabulate(c(1, 2), -1)
tabulate(integer(0), 0)
# Weights whose sum overflows: the same answers as weights in the same
# proportions (3 or 4 equal weights: the middle value or the mean of the
# middle two; weights 1, 1.7, 1, 1.7 give the quartile 1.75 and median 2.5)
weighted.median(c(1, 2, 3), c(1e308, 1e308, 1e308))
weighted.median(c(1, 2, 3, 4), rep(1.7e308, 4))
weighted.median(c(1, 2, 3), c(1, Inf, 1))
as.vector(quantile(1:3, 0.5, weights = rep(1e308, 3)))
as.vector(quantile(1:4, c(0.25, 0.5), weights = c(1e308, 1.7e308, 1e308, 1.7e308)))
