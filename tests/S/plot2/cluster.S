# Cluster trees: the points 0, 1, 3, 7 under the three linkages, the packed
# form, reordering, coordinates, drawing, and the checks of trees from S.
x <- c(0, 1, 3, 7)
d <- matrix(0, 4, 4)
for(i in 1:4) for(j in 1:4) d[i, j] <- abs(x[i] - x[j])
h <- hclust(d, "connected")
h
hclust(d, "compact")$height
hclust(d, "average")$height * 3
hclust(d, "av")$height
hclust(d, "c")
hclust(c(1, 3, 7, 2, 6, 4), "connected")$merge
hclust(sim = -d, method = "connected")$height
hclust()
hclust(matrix(1:6, 2))
hclust(structure(c(1, 2), Size = 3))
clorder(h, c(4, 3, 2, 1))
clorder(h, 1:3)
# heights from SciPy's linkage on seven random points
px <- c(6.3, 7.8, 3.0, 0.1, 8.0, 3.0, 2.5)
py <- c(9.0, 2.3, 8.7, 8.2, 4.7, 2.8, 4.5)
dd <- matrix(0, 7, 7)
for(i in 1:7) for(j in 1:7) dd[i, j] <- sqrt((px[i] - px[j])^2 + (py[i] - py[j])^2)
max(abs(hclust(dd, "connected")$height - c(1.7720, 2.4083, 2.9428, 3.3136, 4.2297, 4.6239))) < 1e-4
max(abs(hclust(dd, "compact")$height - c(1.7720, 2.4083, 2.9428, 5.7385, 6.2514, 9.7005))) < 1e-4
max(abs(hclust(dd, "average")$height - c(1.7720, 2.4083, 2.9428, 4.7825, 5.3542, 6.4847))) < 1e-4
pdf.graph("h.pdf")
plclust(h, plot = F)
plclust(h, hang = 0, plot = F)$y
h2 <- h
h2$height <- c(1, 2, 2)
plclust(h2, unit = T, plot = F)$yn
# independent merges at one common height: the first two steps join only items
y5 <- c(0, 1, 10, 12, 30)
d5 <- matrix(0, 5, 5)
for(i in 1:5) for(j in 1:5) d5[i, j] <- abs(y5[i] - y5[j])
h5 <- hclust(d5, "connected")
h5$height
plclust(h5, level = T, plot = F)$yn
plclust(h5, hmin = 5, plot = F)$yn
r <- plclust(h)
names(r)
plclust(h, labels = c("a", "b", "c", "d"))$X
plclust(h, labels = c("a", "b"))
bad <- h
bad$merge[3, 2] <- 5
plclust(bad)
bad$merge[3, 2] <- -1
plclust(bad)
bad <- h
bad$order[1] <- 9
plclust(bad)
bad <- h
bad$height <- 1:2
clorder(bad, 1:3)
dev.off()
system("qpdf --check h.pdf > /dev/null 2>&1")
system("pdftotext h.pdf - | grep -c '[abcd]'", intern = T)
