# The display list of a device's first page starts with the whole parameter
# block, as every later page does, so a replay of the first page begins
# from the parameters it was drawn with.
postscript("first.ps")
x <- .C("zlinsz_", as.single(1:3), as.single(1:3), 3)
dev.dump()
# clipping to the figure (xpd, 0 when the page began) set after the first
# line is recorded as a change
set.am(65, 1)
x <- .C("zlinsz_", as.single(1:3), as.single(3:1), 3)
dev.dump()
# the replay (a new page) draws the first line clipped to the plot again
dev.redraw()
x <- .C("zejecz_")
dev.dump()
dev.off()
ps <- system("cat first.ps", intern = T)
page2 <- ps[seq(grep("^%%Page: 2", ps), length(ps))]
page2[grep(" Sd$|^B$", page2)]
