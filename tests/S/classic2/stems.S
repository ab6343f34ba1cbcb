# Stem-and-leaf displays: header, scale line, fences, leaves of zero and
# negative values, two-digit leaves, depths, full lines, kept scale.
# 25 values with median 3.5 and quartiles 2 and 5
stem(c(1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3.5, 4, 4, 4, 4, 4, 5, 5, 6, 6, 7, 8, 9))
stem(1:5)
stem(c(0.01, 0.02, 0.03, 0.04, 0.05), scale = 2)
# scale 16 is out of range and ignored; lps 3 is not a line step
stem(1:5, scale = 16)
# an exact zero is the leaf z; -0.3 lies on the stem -0
stem(c(-0.3, 0, 0.4, 1.2, 1.5, 2.1, 2.2, 2.4))
# values beyond the fences
stem(c(1:9, 100))
stem(c(-50, 1:9, 100, 120.5))
# thirty equal values in width 20: the line ends in x
stem(rep(3, 30), width = 20)
# depths and counts; the median's line shows blanks for its depth
stem(1:20, depth = T, lps = 3)
# keep reuses the previous call's scale and line step
stem(1:5, keep = T)
stem(c(1.23, 2.34, 2.51, 3.05, 3.9), twodig = T)
# nothing to show; a scale far too fine for the data
stem(numeric(0))
stem(1:5, scale = 15)
cat("after\n")
