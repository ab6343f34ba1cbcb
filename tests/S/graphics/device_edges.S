# Device functions given values of the wrong length or a file that cannot
# be written: a clear refusal, nothing passed off as done.
postscript("one.ps")
postscript("two.ps")
dev.cur()
# one device at a time: a vector is refused, both devices stay open
dev.off(c(2, 3))
dev.off(NA)
dev.count()
dev.off(3)
dev.off(2)
dev.off(1e20)
dev.count()
# the page prompt flag is one value
graphics.ask.set(c(T, F))
graphics.ask.set(NA)
graphics.ask.set(T)
graphics.ask.set(F)
# image cells are laid out left to right and bottom to top: centres out of
# order, repeated or not finite are refused before anything is drawn
postscript("image.ps")
image(c(3, 1, 2), 1:2, matrix(1:6, 3))
image(c(1, 1, 2), 1:2, matrix(1:6, 3))
image(1:3, c(2, 1), matrix(1:6, 3))
image(c(1, NA), 1:2, matrix(1:4, 2))
image(c(1, Inf), 1:2, matrix(1:4, 2))
image(c(0, 1, 2), 1:2, matrix(1:2, 2), add = T)
dev.off()
# contour files: a full disk is an error, not a silent success
z <- matrix(c(1, 2, 3, 4), 2)
contour.save(1:2, 1:2, z, levels = c(1.5, 2.5), files = c("/dev/full", "l2.txt"))
contour.save(1:2, 1:2, z, levels = c(1.5, 2.5), files = c("l1.txt", "l2.txt"))
readLines("l1.txt")
readLines("l2.txt")
# the text-mode functions on a device that cannot: the error names the
# function called
postscript("modes.ps")
redraw()
graphicsmode()
printgraph()
textmode()
redraw(1)
dev.off()
# options("device") that names no function
options(device = 3)
dev.start()
options(device = list(1))
plot(1:3)
dev.cur()
