# Colour specifications filled into hue, lightness and saturation tables,
# HLS and RGB conversion against Python's colorsys, the image colour range.
image.scale()
color.spec("1:8,red:blue")
color.spec("5")
color.spec("1:5,gray")[c("lightness", "saturation")]
color.spec("1:5,white")$lightness
color.spec("1:2,RED")$hue
color.spec("pink")
color.spec("0:3")
# descending numbers: n is the largest colour named, so every entry fits
z <- color.spec("8:1")
z$n
length(z$hue)
hlsrgb(120, 50, 100)
rgbhls(0, 0, 1)
h <- rep(seq(0, 345, by = 15), 36)
l <- rep(rep(seq(0, 100, by = 12.5), rep(24, 9)), 4)
s <- rep(c(0, 30, 70, 100), rep(216, 4))
rgb <- hlsrgb(h, l, s)
hls <- rgbhls(rgb[, 1], rgb[, 2], rgb[, 3])
cat(t(cbind(h, l, s, rgb, hls)), file = "grid.txt")
system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/check_hls.py", sep = ""), "grid.txt"), intern = T)
image.scale(c(10, 20))
image.scale()
image.scale(1)
# cells of a grid filled through the polygon entry point, colours 2 and 3
invisible(system("rm -f cells*.wmf", intern = T))
wmf.graph("cells#.wmf", colors = cbind(1:7, 0, 0))
z <- .C("polygon_matrix", as.single(c(0.1, 0.2, 0.3)), 3L, as.single(c(0.1, 0.2)), 2L, as.single(c(2, 3)))
dev.off()
r <- system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/check_metafile.py", sep = ""), "records cells1.wmf"), intern = T)
r[grep("^CreateBrush", r)]
length(grep("^Polygon 12 4 ", r))
.C("open_for_rescale", "no/such/image", as.integer(c(2, 2, 1, 1)))
