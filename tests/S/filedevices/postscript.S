# The PostScript device: document structure, pages, text escapes, fitting,
# and ghostscript reading what was written.
rd <- function(f) scan(f, what = "", sep = "\n")
f <- "p1.ps"
# two pages: a polyline, a red polygon, marks, text and an image on the first
z <- postscript(f, width = 6, height = 7)
z$pointsize
z$width
.Lines(c(0.1, 0.5, 0.9), c(0.1, 0.9, 0.3))
set.am(10, 2)
.Polygon(c(0.2, 0.4, 0.3), c(0.2, 0.2, 0.5))
set.am(10, 1)
.Marks(c(0.6, 0.7, 0.8), c(0.5, 0.5, 0.5), 79)
.Text(0.5, 0.7, "abc")
# device units: u times the scale plus the offset, plus a half, truncated
c(trunc(0.5 * get.am(37) + get.am(36) + 0.5), trunc(0.7 * get.am(39) + get.am(38) + 0.5))
.Image(c(0.6, 0.7, 0.8, 0.9), c(0.1, 0.2, 0.3), c(1, 2, 3, 4, 5, 6), 1, 6, -1)
.Eject()
.Text(0.5, 0.5, "a(b)\\c\310")
dev.off()
l <- rd(f)
l[1]
l[grep("^%%Page", l)]
l[grep("^%%Page: 2", l) - 1]
system("grep -a ' T$' p1.ps", intern = T)
l[grep("^%%BoundingBox", l)]
# the image: 3 by 2 cells, one padding digit per row, levels 1 to 15
l[grep("^%%BeginBinary", l) + 2:3]
# ghostscript draws inside the bounding box and finds the text
bb <- system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox p1.ps 2>&1", intern = T)
b <- as.numeric(unlist(strsplit(bb[1], " "))[2:5])
box <- as.numeric(unlist(strsplit(l[grep("^%%BoundingBox", l)], " "))[2:5])
all(b[1:2] >= box[1:2] & b[3:4] <= box[3:4])
system("gs -q -dSAFER -dNOPAUSE -dBATCH -dEPSCrop -sDEVICE=txtwrite -sOutputFile=- p1.ps 2>&1 | tr -s ' \\r' '\\n\\n' | grep abc", intern = T)
# a document without drawing has no page
f <- "p2.ps"
postscript(f)
dev.off()
l <- rd(f)
length(grep("^%%Page:", l))
l[length(l)]
# point size 0 with a 7-inch height, with a 0.5-inch height
postscript(f, height = 7)$pointsize
postscript("p3.ps", height = 0.5)$pointsize
dev.off(); dev.off()
# raw PostScript goes only to a PostScript device
postscript(f)
ps.raw(c("% one", "% two"))
dev.off()
l <- rd(f)
l[grep("^% (one|two)", l)]
ps.raw("% nowhere")
# bad arguments and outputs leave no device
n <- dev.count()
postscript(f, pointsize = -1)
postscript(f, rasters = 0)
postscript(f, region = c(10, 10, 5, 20))
postscript("/nonexistent/dir/x.ps")
dev.count() == n
