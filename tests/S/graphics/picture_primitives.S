# The low-level primitives inside picture(): captured in the picture, as
# the plotting routines' drawing is, instead of drawn on the device; the
# picture displays them again.  Outside a picture they draw at once.
postscript("pic.ps")
p <- picture(.Lines(1:3, 1:3))
p
p2 <- picture(x <- .C("zlinsz_", as.single(1:3), as.single(1:3), 3))
identical(p, p2)
p <- picture({
	.Marks(1:2, 1:2, 3)
	.Text(1, 2, "  ab", 0.5)
	.Segments(1, 1, 2, 2)
	.Polygon(1:3, c(1, 2, 1))
	.Image(c(0, 1, 2), c(0, 1), c(1, 2), 1, 2, -1)
})
length(p)
kinds <- character(length(p))
for(i in seq(along = p)) kinds[i] <- if(mode(p[[i]]) == "call") as.character(p[[i]][[1]]) else names(p)[i]
kinds
p[[length(p) - 2]]
# nothing reached the device while the pictures were built
system("grep -c '^%%Page:' pic.ps || true", intern = T)
display(p)
.Lines(1:3, 1:3)
dev.off()
# the display and the line outside a picture are drawn: one page
system("grep -c '^%%Page:' pic.ps", intern = T)
system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox pic.ps 2>&1 | head -1", intern = T)
