# Polygons, segments, legends and bar plots of the graphics library.
barplot(1:3)
use.legacy.graphics(F)
postscript("p.ps")
# midpoint i (from 0) is 0.2 (i + 1) + i + 0.5 with the default space and width
barplot(c(1, 2, 3))
barplot(matrix(1:6, 3), style = list(beside = T))
# two spaces: the first within a group, the second before each group
barplot(matrix(1:6, 3), style = list(beside = T), space = c(0, 1))
# breaks 0, 1, 3: widths 1 and 2 from 0
barplot(c(1, 2), width = c(0, 1, 3), space = 0, style = list(histo = T))
barplot(c(1, 2), style = list(histo = T))
barplot(1:3, names = c("a", "b"))
barplot(matrix(1:3, 3, 1), legend = c("a", "b", "c", "d"))
barplot(matrix(1:3, 1), density = -1, legend = c("a", "b", "c"))
polygon(c(0, 1, 2), 1:2)
segments(1:3, 1:3, 2:4, subset = 2)
segments(1:3, 1:3, 2:4, subset = 3)
legend(1, 2)
legend(1:2, 1, c("a", "b"))
pie(c(1, 1, 2), names = c("a", "b", "c"))
pie()
pie(1:3, names = c("a", "b"))
pie(1:3, labels = list(c("a", "b")))
