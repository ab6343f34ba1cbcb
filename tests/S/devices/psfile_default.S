# ps.file without a region draws on the paper less a quarter inch at every
# edge: letter 612 x 792 points gives 18 18 594 774, a4 (210 x 297 mm)
# 18 18 577.28 823.89.
.ps.file.region("letter")
round(.ps.file.region("a4"), 2)
.ps.file.region("tabloid")
ps.file(file = "d.ps")
plot(1:10)
dev.off()
x <- readLines("d.ps")
x[1]
length(grep("^%%BoundingBox", x)) > 0
system("gs -q -dNOPAUSE -dBATCH -sDEVICE=nullpage d.ps > /dev/null 2>&1")
