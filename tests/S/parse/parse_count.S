# parse(n =) reads its count as a whole number in any numeric mode or as
# the text of one; a negative count (or one beyond the text) reads all,
# 0 none; NA and a count that is no number are refused.
tx <- "1; 2; 3; 4"
for(n in list(2, 2L, as.single(2), 2.9, "2", TRUE, 0, -1, 1e20, Inf, -Inf, c(3, 1))) print(parse(text = tx, n = n))
parse(text = tx, n = NULL)
parse(text = tx, n = NA)
parse(text = tx, n = "two")
parse(text = tx, n = as.single(NA))
parse(text = tx, n = NaN)
