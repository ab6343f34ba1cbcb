# labclust writes a label at each (x, y): a y of another length than x (once
# read past y's end) is refused; a y of the same length is written.
postscript(file = "labels.ps")
plot(1:3, c(1, 2, 3))
labclust(1:3, 1)
labclust(c(1, 2, 3), c(1, 2))
labclust(1:3, c(2, 2, 2), labels = c("a", "b", "c"))
labclust(x = 1:3, y = numeric(0))
dev.off()
cat("the session goes on\n")
