# The image primitive checks its arguments before a device sees them:
# missing or non-finite limits, and too few cell values, are errors of the
# call, and the session goes on.
z <- postscript("img.ps")
.Image(1:4, 1:4, 1:9)
.Image(1:4, 1:4, 1:9, 0)
.Image(1:4, 1:4, 1:9, 0, NA, 0)
.Image(1:4, 1:4, 1:9, "low", 10, 0)
.Image(1:4, 1:4)
.Image()
.Image(1:4, 1:4, 1:3, 0, 10, 0)
.Image.rgba(1:4, 1:4, 1:9)
.Image.rgba(1:4, 1:4, 1:9, 0, 10)
# complete calls draw; a missing-cell marker may be NA
.Image(1:4, 1:4, 1:9, 0, 10, NA)
.Image.rgba(1:4, 1:4, 1:9, 0, 10, NA, 1:2, 1:2, 1:2, 1:2)
dev.off()
s <- scan("img.ps", what = "", sep = "\n")
sum(s == "image")
sum(s == "image_rgba")
