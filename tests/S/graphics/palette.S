# The library's drawing palette is the current device's colour table, so
# colour k is the device's k-th colour: par("col") names it, numbers past
# the table wrap as the device wraps them, a named colour of the table
# takes its number, and palette(value) belongs to the device it was set on.
pdf.graph("a.pdf")
palette()
par(col = 3)
par("col")
# names given as one vector to query
unlist(query(c("col", "mex")))
par(col = 9)
par("col")
par(col = "blue")
par("col")
# a grey PDF device, and maps that send colour k to another row
pdf.graph("b.pdf", color = F)
palette()
pdf.graph("c.pdf", colors = matrix(c(1, 0, 0, 0, 1, 0, 0, 0, 1), 3, byrow = T), line.map = c(3, 1))
palette()
# the PostScript device takes colour numbers: red is its colour 2
postscript("d.ps", colors = matrix(c(0, 0, 0, 1, 0, 0, 0, 0, 1), 3, byrow = T))
palette()
lines(1:2, 1:2, col = "red")
lines(1:2, 1:2, col = 5)
dev.off()
system("grep -E '^[0-9]+ Sc$' d.ps", intern = T)
# a palette set on a device stays with it
dev.set(2)
palette(c("orange", "#123456"))
palette()
dev.set(4)
palette()
dev.set(2)
palette()
par(col = 2)
par("col")
# the metafile devices' own table, the LaserJet's greys, the window's scheme
wmf.graph("e#.wmf")
palette()
wmf.graph("f#.wmf", gray = T)
palette()
for(i in 1:5) dev.off()
laserjet.file(template = "g#.pcl")
palette()
dev.off()
palette()
