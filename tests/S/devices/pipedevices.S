# The PostScript-file program opened from S: a page of 8 x 10 inches (the
# region / 72) of which 0.99 is used, centred in the region.
ps.file(file = "a.ps", region = c(18, 36, 594, 756), horizontal = F)
plot(1:10)
lines(1:10, 10:1)
dev.off()
x <- readLines("a.ps")
x[1]
x[2]
x[grep("^%%BoundingBox", x)]
length(grep("^%%Page:", x))
x[grep("^%%Pages: [0-9]", x)]
# Two pages in one file.
ps.file(file = "b.ps", region = c(18, 36, 594, 756), onefile = T)
plot(1:10)
plot(10:1)
dev.off()
x <- readLines("b.ps")
x[1]
x[grep("^%%Page:", x)]
x[grep("^%%Pages: [0-9]", x)]
