# The by-name GR-Z routines that draw: called from S on an open PostScript device.
# After plot(1:10) the user limits are 1 - 0.36, 10 + 0.36 in both axes (4% extension).
use.legacy.graphics(T)   # the traditional graphics routines, not the library
f <- "byname.ps"
postscript(f, width = 6, height = 6)
plot(1:10)
u <- query("usr")
round(u, 2)
# outer-margin mode on and off again puts the user limits back
invisible(.C("spomoz_", 1:1))
all(query("usr") == u)
invisible(.C("spomoz_", 0:0))
all(query("usr") == u)
# a box around the plot region (bty "o"): a closed polyline of five points
invisible(.C("bboxz_", 1:1))
invisible(.C("slogo_", as.single(5), as.single(5), as.single(1)))
# a new figure on a one-figure layout ejects the page; the next drawing is on page 2
invisible(.C("nextz_"))
.Lines(c(2, 8), c(2, 8))
dev.off()
l <- scan(f, what = "", sep = "\n")
l[grep("^%%Page", l)]
# ghostscript reads both pages: one bounding box each
bb <- system(paste("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox", f, "2>&1"), intern = T)
length(grep("^%%BoundingBox", bb))
