# Symbols, box plots and perspective plots at their edges, through the
# graphics library on the PostScript device.
# an old-style routine's error shows its own lines only, not the text of
# the last warning before it
warning("an earlier warning")
faces(matrix(1:6, 3), nrow = NA)
postscript("e.ps")
# circles without bg are outlines: ghostscript's ink coverage of the page
# stays far below that of the same circles filled in black (a disc of
# 1/2 inch radius covers 0.785 square inches of the page)
symbols(0, 0, circles = 1, inches = 0.5, axes = F)
symbols(0, 0, circles = 1, inches = 0.5, axes = F, bg = 1)
symbols(0, 0, squares = 1, inches = 0.5, axes = F)
symbols(0, 0, squares = 1, inches = 0.5, axes = F, bg = "transparent")
symbols(0, 0, squares = 1, inches = 0.5, axes = F, bg = 1)
# a thermometer filled over its lower quarter
symbols(0, 0, thermometers = cbind(1, 2, 0.25), inches = 1, axes = F)
symbols(0, 0, rectangles = cbind(1, 2), inches = 1, axes = F, bg = 1)
symbols(0, 0, rectangles = cbind(1, 2), inches = 1, axes = F)
# sizes in inches that give no symbol to draw
symbols(1:3, 1:3, circles = 1:3, inches = NA)
symbols(1:3, 1:3, circles = 1:3, inches = -1)
# a box plot description without boxes
bxp(list(stats = matrix(0, 5, 0), n = integer(0)))
# heights that cannot be drawn are missing: the same picture for NA, NaN and Inf
z <- matrix(c(1, 2, 3, 4, 5, 6, 7, 8, 9), 3)
z[2, 2] <- NA
persp(z)
z[2, 2] <- NaN
persp(z)
z[2, 2] <- Inf
persp(z)
persp(z, eye = 1)
persp(z, eye = c(1, NA, 2))
persp(z, xr = 0)
persp(z, yr = "a")
persp(z, width = 0)
persp(z, height = NA)
persp(matrix(1:4, 2), width = 1e12)
# a table of bars with nothing to show leaves its coordinates unusable
# (with a warning); a plot of the library after it sets up its own
mulbar(matrix(0, 2, 2), matrix(0, 2, 2))
# the device is still usable after the refusals
plot(1:3)
unlist(query("usr"))
dev.off()
# the black ink of each page, the fourth number of each line
ink <- system("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=inkcov -o - e.ps | awk '{print $4}'", intern = T)
ink <- as.numeric(ink)
length(ink)
# outlines only: under a fifth of the filled figure's ink
ink[1] < ink[2]/5
ink[3] < ink[5]/5
ink[4] == ink[3]
# the filled disc of radius 1/2 inch and the filled square of side 1/2 inch
abs(ink[2]/ink[5] - pi) < 0.1
# the mercury of the 1/2 by 1 inch thermometer is a quarter of the filled
# rectangle of that size, its outline apart
abs((ink[6] - ink[8])/ink[7] - 0.25) < 0.02
# the three perspective plots are drawn alike
length(unique(ink[9:11]))
ink[9] > 0
