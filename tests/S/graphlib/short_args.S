# The colour routines called through .C with vectors shorter than their
# count says: each is refused before anything is read or written.
.C("S_hsv", 1.5, 1.5, 1.5, 1.5, 1.5, 100000L, out = character(1))
.C("S_hsl", 0.5, 0.5, 0.5, 1.0, 1.0, 100000L, out = character(1))
.C("S_hsl", 0.5, 0.5, 0.5, 1.0, 1.0, as.integer(NA), out = character(1), NAOK = T)
.C("S_rgb2hsv", 0.5, 0.5, 0.5, 100000L, double(1), double(1), double(1))
.C("S_rgb2hsl", 0.5, 0.5, 0.5, 100000L, double(1), double(1), double(1))
.C("S_name2rgb", "red", 100000L, out = character(1))
.C("S_name2ulrgb", "red", 100000L, integer(1))
# right sizes: hue 0 at full saturation and value is pure red; lightness
# 1/2 at full saturation too
.C("S_hsv", 0.0, 1.0, 1.0, 1.0, 1.0, 1L, out = character(1))$out
.C("S_hsl", 0.0, 1.0, 0.5, 1.0, 1.0, 1L, out = character(1))$out
# one colour from three or four components: the components the count asks
# for must be there (two or fewer give the empty colour and read none)
.C("S_rgb", out = "", 4L, c(1, 0.5))$out
.C("S_rgb", out = "", 4L, c(1, 0.5, 0))$out
.C("S_hcl", out = "", 3L, as.double(c(50, 10)))$out
.C("S_hcl", out = character(0), 3L, as.double(c(50, 10, 10)))$out
.C("S_rgb", out = "", 2L, double(0))$out
# right sizes: full red, half green, no blue, half alpha
.C("S_rgb", out = "", 4L, c(1, 0.5, 0, 0.5))$out
