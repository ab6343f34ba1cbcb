# Stroke fonts for text slides, converted while the library is built from
# the Hershey fonts of Debian's hershey-fonts-data (/usr/share/hershey-fonts,
# James Hurt's format: one line a glyph, for the codes 32 to 127 in order).
#
# A font is a list of character vectors: "left" and "right" hold one
# character a glyph for its extents, "Data" a stroke string a glyph, every
# coordinate one character whose code less 77 is its value, strokes
# separated by a tab.  The Hershey data count x from "R" and y from "R"
# downward with the baseline at 9; here y runs upward from the baseline, so
# a capital stands between 0 and 21 inside the box from -10 to 22.
#
# The acknowledgements the Hershey data must be distributed with travel with
# every font as its component "notice":
#   The Hershey Fonts were originally created by Dr. A. V. Hershey while
#   working at the U. S. National Bureau of Standards.
#   The format of the Font data in this distribution was originally created
#   by James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica,
#   MA 01821 (mit-eddie!ci-dandelion!hurt).
# (Debian's copyright file for the package: 1967 Dr. A. V. Hershey, James
# Hurt; the font data may be converted into any other format except the one
# distributed by the U.S. NTIS.)

.hershey.notice <- c("The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the U. S. National Bureau of Standards.",
	"The format of the Font data in this distribution was originally created by James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821 (mit-eddie!ci-dandelion!hurt).")

# The printable characters, codes 32 to 126 in order.
.hershey.chars <- " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"

# One Hershey file as a stroke font: its first 95 glyphs (codes 32 to 126).
.hershey.font <- function(file)
{
	glyphs <- readLines(file)
	glyphs <- glyphs[nchar(glyphs) > 0]
	if(length(glyphs) < 95) stop(paste("Hershey font file", file, "has fewer than 95 glyphs"))
	ch <- substring(.hershey.chars, 1:95, 1:95)
	left <- right <- character(95)
	data <- character(95)
	for(k in 1:95) {
		g <- glyphs[k]
		n <- nchar(g)
		if(n < 10 || as.numeric(substring(g, 6, 8)) * 2 != n - 8)
			stop(paste("Bad glyph", k, "in Hershey font file", file))
		cs <- substring(g, 9:n, 9:n)
		code <- match(cs, ch) + 31
		left[k] <- ch[code[1] - 5 - 31]
		right[k] <- ch[code[2] - 5 - 31]
		if(length(cs) > 2) {
			xi <- seq(3, length(cs), by = 2)
			up <- cs[xi] == " " & cs[xi + 1] == "R"
			x <- code[xi] - 5 - 31
			y <- 168 - code[xi + 1] - 31
			if(any(!up & (is.na(x) | is.na(y) | x < 1 | x > 95 | y < 1 | y > 95)))
				stop(paste("Glyph", k, "of Hershey font file", file, "lies outside the coordinate range"))
			x[up] <- y[up] <- 1
			pts <- paste(ch[x], ch[y], sep = "")
			pts[up] <- "\t"
			data[k] <- paste(pts, collapse = "")
		}
	}
	list(left = paste(left, collapse = ""), right = paste(right, collapse = ""), Data = data,
		notice = .hershey.notice)
}

# The simplex, duplex and triplex roman, simplex script and greek, and the
# complex italic.
font.roman <- .hershey.font("/usr/share/hershey-fonts/rowmans.jhf")
font.romand <- .hershey.font("/usr/share/hershey-fonts/rowmand.jhf")
font.romant <- .hershey.font("/usr/share/hershey-fonts/rowmant.jhf")
font.script <- .hershey.font("/usr/share/hershey-fonts/scripts.jhf")
font.greek <- .hershey.font("/usr/share/hershey-fonts/greeks.jhf")
font.italic <- .hershey.font("/usr/share/hershey-fonts/timesi.jhf")
