# Formats recycled over many elements: each format is cut into its pieces
# once and reused, so every element must still get its own value, width
# and special word.
cat(sprintf(c("%d:%s", "[%3d]"), c(1L, -22L, NA, 4L), c("a", "b", "c", "d")), sep = "\n")
cat(sprintf("%*d|%-*d|", c(3L, -4L), 7L, 2L, 8:9), sep = "\n")
cat(sprintf("%d", c(0L, -7L, 2147483647L, -2147483647L, NA)), sep = "\n")
cat(sprintf("%i%%", 10:12), sep = "\n")
cat(sprintf(c("%5.2f", "%-4s|", "x%dy"), c(1.5, NA, 3)), sep = "\n")
