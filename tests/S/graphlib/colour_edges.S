# Colours and the drawing functions at the edges of their arguments.
use.legacy.graphics(F)
# missing, infinite, empty and mistyped components are refused by name
rgb(NA, 0, 0)
rgb(0.5, 0.5, 0.5, NA)
rgb(numeric(0), 0, 0)
rgb("a", 0, 0)
rgb(Inf, 0, 0)
hsv(NA)
hsv("red")
hsl(0, 1, -Inf)
lab(NA, 0, 0)
lab(numeric(0), 0, 0)
hlsrgb(NA)
hlsrgb(numeric(0))
rgbhls(NA, 0, 1)
rgb2hsv(T, 0, 0)
rgb2hsv(NA, 0, 0)
rgb2hsl(2, 0, 0)
rgb2hsv(0.5, -0.1, 0)
# what is well given still works: logical components, recycling, alpha
rgb(T, 0, 0)
rgb(c(0, 1), 0.5, 0, 1)
rgb(numeric(0), numeric(0), numeric(0))
# alpha counts among the lengths recycled
rgb(1, 0, 0, c(0.5, 1))
lab(50, 0, 0, c(0.5, 1))
# against Python's colorsys
r <- c(0, 0.2, 1, 0.5, 0.9, 0.3)
g <- c(0, 0.7, 0.5, 0.5, 0.1, 0.3)
b <- c(1, 0.1, 0, 0.5, 0.6, 0.8)
max(abs(as.vector(t(rgb2hsv(r, g, b))) - c(0.666667, 1, 1, 0.305556, 0.857143, 0.7, 0.083333, 1, 1, 0, 0, 0.5,
	0.895833, 0.888889, 0.9, 0.666667, 0.625, 0.8))) < 1e-6
max(abs(as.vector(t(rgb2hsl(r, g, b))) - c(0.666667, 1, 0.5, 0.305556, 0.75, 0.4, 0.083333, 1, 0.5, 0, 0, 0.5,
	0.895833, 0.8, 0.5, 0.666667, 0.555556, 0.55))) < 1e-6
# hue in degrees from blue, lightness and saturation in percent (colorsys's
# hue moved by 120 degrees)
z <- hlsrgb(c(0, 45, 120, 200, 240, 300), c(50, 25, 75, 50, 10, 90), c(100, 50, 100, 30, 80, 60))
max(abs(as.vector(t(z)) - c(0, 0, 1, 0.3125, 0.125, 0.375, 1, 0.5, 0.5, 0.55, 0.65, 0.35, 0.02, 0.18, 0.02, 0.84,
	0.96, 0.96))) < 1e-6
round(rgbhls(z[, 1], z[, 2], z[, 3]), 4)
# round trips through hue, saturation and value or lightness give the same
# strings for components on the 255 grid
k <- c(0, 51, 255, 128, 230, 77, 1, 254)/255
h <- rgb2hsv(k, rev(k), k[c(2, 4, 6, 8, 1, 3, 5, 7)])
all(hsv(h[, 1], h[, 2], h[, 3]) == rgb(k, rev(k), k[c(2, 4, 6, 8, 1, 3, 5, 7)]))
h <- rgb2hsl(k, rev(k), k[c(2, 4, 6, 8, 1, 3, 5, 7)])
all(hsl(h[, 1], h[, 2], h[, 3]) == rgb(k, rev(k), k[c(2, 4, 6, 8, 1, 3, 5, 7)]))
# CIE L*a*b* (D65) by the formulas written out by hand, truncated
lab(c(0, 100, 50, 75, 30, 60), c(0, 0, 40, -30, 20, 100), c(0, 0, -20, 50, -60, 100))
# a colour string is '#' and six or eight hexadecimal digits
col2rgb.string(c("#GGHHII", "#12 456", "#12345G78", "#ff00ff", "#FF00FF80", "#12", "#123456789"))
# a missing colour is named and takes the default colour (not a colour of
# the palette picked by the missing value's bits)
palette(NA)
palette()
palette(c(F, NA))
palette()
# a palette of another mode would be black throughout
palette(list("red", 2))
palette(1+2i)
palette()
# the image colour range keeps its ends when a missing one is given
image.scale(c(1, NA))
image.scale()
# pie and barplot refuse what leaves nothing to draw, and leave the
# in-line parameters as they were
postscript("e.ps")
pie(c(0, 0))
pie(c(NA, 1, 2))
pie(c(1, Inf))
pie(c(1, 2), style = list(size = 0))
pie(c(NA, 1), cex = 2)
par("cex")
barplot(c(NA, NA))
barplot(c(1, Inf, 2))
barplot(c(1, 1e39))
barplot(c(1, 2), width = c(1, NA))
barplot(c(1, 2), space = NA, cex = 2)
par("cex")
# a missing or infinite number of points for the locator is refused (a
# missing one ended the session asking for buffers of 9.2e18 points)
locator(NA)
locator(Inf)
# an empty group's box is not drawn, and does not stretch the axis to 0
# (101 to 105, widened by 4%)
boxplot(list(a = numeric(0), b = 101:105))
round(par("usr")[3:4], 4)
# a legend's boxes take their fill colours: red, blue and green areas on
# ghostscript's picture of the page (the box plot's page has none)
plot(1:10, type = "n", axes = F)
legend(2, 9, legend = c("a", "b", "c"), fill = c("red", "blue", "green"))
# a missing number of columns ended the session (std::length_error)
legend(2, 5, legend = c("a", "b"), ncol = NA)
dev.off()
invisible(system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r30 -dGraphicsAlphaBits=1 -sOutputFile=e%d.ppm e.ps"))
system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/hues.py", sep = ""), "e1.ppm e2.ppm"), intern = T)
# Long vectors convert in one call through the one-colour routines: every
# value is the one-colour routine's, clamped and wrapped inputs included,
# and hlsrgb's values stay single precision.
h <- c(seq(-400, 800, length = 97), 0, 60, 120, 180, 240, 300, 360)
l <- rep(c(-5, 0, 20, 50, 80, 100, 120), length = length(h))
s <- rep(c(110, 100, 60, 0, -3), length = length(h))
a <- hlsrgb(h, l, s)
one <- function(i) unlist(.C("hlsrgb", as.single(0), as.single(0), as.single(0), as.double(h[i]), as.double(l[i]), as.double(s[i]))[1:3])
b <- a
for(i in seq(along = h)) b[i, ] <- one(i)
c(all(a == b), storage.mode(a), dim(a))
r <- a[, 1]; g <- rev(a[, 2]); v <- c(-0.5, 1.5, a[-(1:2), 3])
k <- rgbhls(r, g, v)
one <- function(i) unlist(.C("rgbhls", double(1), double(1), double(1), as.single(r[i]), as.single(g[i]), as.single(v[i]))[1:3])
m <- k
for(i in seq(along = r)) m[i, ] <- one(i)
c(all(k == m), storage.mode(k), dim(k))
