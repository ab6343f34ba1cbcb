# The file devices: PostScript, PDF, troff pic, HP-GL and the character
# printer.  Each opener checks and converts its arguments and calls the
# compiled device through .C; the device becomes the current one.

# What is wrong with the arguments of a device function, in its words, or
# NULL: each of numbers must be one number (not NA, not infinite), each of
# flags TRUE or FALSE, each of texts one text (not NA), each of vectors
# numbers (of the length given as its attribute "n", when it has one), none
# missing or infinite.
.device.arg.fault <- function(who, numbers = list(), flags = list(), texts = list(), vectors = list())
{
	one <- function(v) length(v) == 1 && (is.numeric(v) || is.logical(v)) && !is.na(v)
	for(nm in names(numbers)) {
		v <- numbers[[nm]]
		if(!one(v) || abs(v) == Inf) return(paste(who, ": ", nm, " must be one number", sep = ""))
	}
	for(nm in names(flags))
		if(!one(flags[[nm]])) return(paste(who, ": ", nm, " must be TRUE or FALSE", sep = ""))
	for(nm in names(texts)) {
		v <- texts[[nm]]
		if(length(v) != 1 || !is.character(v) || is.na(v))
			return(paste(who, ": ", nm, " must be one text, not NA", sep = ""))
	}
	for(nm in names(vectors)) {
		v <- vectors[[nm]]
		n <- attr(v, "n")
		if(!(is.numeric(v) || is.logical(v)) || any(is.na(v)) || any(abs(v) == Inf))
			return(paste(who, ": ", nm, " must be numbers, none missing or infinite", sep = ""))
		if(length(n) && length(v) != n)
			return(paste(who, ": ", nm, " must give ", n, " numbers", sep = ""))
	}
	NULL
}
# ---- PostScript ------------------------------------------------------------
# The procedures the PostScript device calls.  Drawing is in rasters of
# 1/RastersPerInch inch from the lower left corner of the plot; A begins a
# page, Z ends it (X after an interrupt), W ends the document, I sets the
# starting values.  The S? procedures receive graphics parameters: lty, lwd,
# col, srt, pch, cex, plt (4), fig (4), crt, xpd and font.  A page keeps
# two saved states: the outer one holds the placement on the paper, the inner
# one the clip to the plot region (the figure region with xpd), which Cl
# makes again, with the line and colour settings, whenever plt, fig or xpd
# change.  Ci makes an integer of a parameter value; a value beyond 1e9
# (which cvi cannot take) counts as 1, so the page still draws.
.PostScript.prolog <- c(
"/Dashes [ [] [1 2] [4 4] [8 4] [13 3] [16 2 2 2] [8 2 2 2] [1 13] [6 5] [12 4] ] def",
"/Ci { dup abs 1e9 gt { pop 1 } if cvi } def",
"/I { /lty 1 def /lwd 1 def /col 1 def /srt 0 def /pch 79 def /cex 1 def /fontnum 1 def",
"  /plt [0 1 0 1] def /fig [0 1 0 1] def /xpd 0 def } def",
"/Tr { Landscape { Region 2 get Region 1 get translate 90 rotate }",
"  { Region 0 get Region 1 get translate } ifelse",
"  72 RastersPerInch div dup scale 1 setlinecap 1 setlinejoin } def",
"/A { gsave Tr gsave newpath } def",
"/Z { grestore grestore showpage } def",
"/X { grestore grestore showpage } def",
"/DevW { Landscape { Region 3 get Region 1 get sub } { Region 2 get Region 0 get sub } ifelse",
"  RastersPerInch mul 72 div } def",
"/DevH { Landscape { Region 2 get Region 0 get sub } { Region 3 get Region 1 get sub } ifelse",
"  RastersPerInch mul 72 div } def",
"/Cb { fig 0 get DevW mul fig 1 get DevW mul fig 2 get DevH mul fig 3 get DevH mul",
"  /fy1 exch def /fy0 exch def /fx1 exch def /fx0 exch def",
"  xpd 0.5 gt { fx0 fy0 fx1 fy1 }",
"  { fx1 fx0 sub dup plt 0 get mul fx0 add exch plt 1 get mul fx0 add",
"    fy1 fy0 sub dup plt 2 get mul fy0 add exch plt 3 get mul fy0 add",
"    3 -1 roll exch } ifelse } def",
"/Cl { grestore gsave lty St lwd Sw setcol Cb",
"  /cy1 exch def /cx1 exch def /cy0 exch def /cx0 exch def",
"  newpath cx0 cy0 moveto cx1 cy0 lineto cx1 cy1 lineto cx0 cy1 lineto closepath clip newpath } def",
"/W { } def",
"/B { newpath } def",
"/M { moveto } def",
"/L { lineto } def",
"/C { currentpoint stroke moveto } def",
"/E { stroke } def",
"/F { closepath fill } def",
"/S { newpath moveto lineto stroke } def",
"/setcol { col Ci dup 1 lt { pop 1 setgray }",
"  { 1 sub Colors length mod Colors exch get",
"    dup type /arraytype eq { aload pop setrgbcolor } { setgray } ifelse } ifelse } def",
"/fontsize { PointSize cex mul RastersPerInch mul 72 div } def",
"/setf { Fonts fontnum Ci 1 sub Fonts length mod abs get findfont fontsize scalefont setfont } def",
"/St { Ci /lty exch def lty 1 lt { [] } { Dashes lty 1 sub 10 mod get } ifelse",
"  [ exch { RastersPerInch mul 72 div } forall ] 0 setdash } def",
"/Sw { /lwd exch def lwd RastersPerInch mul 96 div setlinewidth } def",
"/Sc { /col exch def setcol } def",
"/Sr { /srt exch def } def",
"/Sp { Ci 255 and /pch exch def } def",
"/Sx { /cex exch def } def",
"/So { 4 array astore /plt exch def Cl } def",
"/Sg { 4 array astore /fig exch def Cl } def",
"/Sh { pop } def",
"/Sd { /xpd exch def Cl } def",
"/Sf { /fontnum exch def } def",
"/T { /adj exch def gsave translate srt rotate setf",
"  dup stringwidth pop adj neg mul fontsize -0.35 mul moveto show grestore } def",
"/P { gsave translate setf ( ) dup 0 pch put",
"  dup stringwidth pop -0.5 mul fontsize -0.35 mul moveto show grestore } def",
"/image_rgba { image } def")

.PostScript.fonts <- c("Helvetica", "Courier", "Times-Roman", "Helvetica-Oblique",
	"Helvetica-Bold", "Helvetica-BoldOblique", "Courier-Oblique", "Courier-Bold",
	"Courier-BoldOblique", "Times-Italic", "Times-Bold", "Times-BoldItalic", "Symbol")

# Colours: a vector of grey levels, or a matrix of red, green and blue columns (0 to 1).
.PostScript.colors <- matrix(c(0, 1, 0, 0, 1, 1, 0,  0, 0, 1, 0, 1, 0, 1,  0, 0, 0, 1, 0, 1, 1), ncol = 3)

postscript <- function(file = "S.ps", command = "", horizontal = F, width = 0, height = 0,
	region = c(18, 18, 594, 774), rasters = 300, pointsize = 0, font = 1,
	fonts = .PostScript.fonts, colors = .PostScript.colors, prolog = .PostScript.prolog)
{
	fault <- .device.arg.fault("postscript", list(width = width, height = height, rasters = rasters,
		pointsize = pointsize, font = font), list(horizontal = horizontal), list(file = file, command = command),
		list(colors = colors))
	if(length(fault)) stop(fault)
	if(!is.character(fonts)) stop("postscript: fonts must be texts, the names of PostScript fonts")
	if(!is.character(prolog)) stop("postscript: prolog must be texts, lines of PostScript")
	is.command <- nchar(command) > 0
	output <- if(is.command) command else file
	if(length(fonts) < 1)
		stop("postscript: fonts must name at least one font")
	for(i in seq(along = fonts))
		if(!.ps.name(fonts[i]))
			stop(paste("postscript: font ", i, " is not a PostScript font name (blanks, control characters, ",
				"characters beyond ASCII and ( ) < > [ ] { } / % have no place in one)", sep = ""))
	if(length(colors) < 1)
		stop("postscript: colors must give at least one colour")
	if(length(region) != 4 || !(is.numeric(region) || is.logical(region)) || any(is.na(region)) ||
		any(abs(region) == Inf))
		stop("postscript: region must give 4 values: left, bottom, right and top in points")
	if(length(dim(colors)) == 2 && ncol(colors) != 3)
		stop("postscript: a matrix of colors must have 3 columns (red, green, blue)")
	if(length(dim(colors)) == 2) {
		single <- 0
		ncolors <- nrow(colors)
	}
	else {
		single <- 1
		ncolors <- length(colors)
	}
	z <- .caller.C("postscript", as.character(output), as.integer(is.command), as.integer(horizontal),
		width = as.single(width), height = as.single(height), region = as.single(region),
		as.integer(rasters), pointsize = as.single(pointsize), as.integer(font),
		as.character(fonts), length(fonts), as.integer(single), as.single(colors),
		as.integer(ncolors), as.character(prolog), length(prolog))
	.grz.device.colors(colors)
	invisible(z[c("width", "height", "region", "pointsize")])
}

# Raw PostScript lines into the current page of the current PostScript device.
ps.raw <- function(lines) invisible(.C("PS_raw", as.character(lines), length(lines)))

# ---- PDF -------------------------------------------------------------------
# The document goes to a file, to a command's standard input, or, with
# `variable`, into that S variable as one string when the device is closed.
# Sizes are in inches; colour numbers in the maps index `colors` (rows of red,
# green and blue, or grey levels, 0 to 1).  Colour 1 of the default tables is
# white, the background; the maps send col 1, 2, ... to black, red, ...
pdf.graph <- function(file = "S.pdf", width = 0, height = 0, pointsize = 0, font = 1,
	color = T, colors = NULL, region = c(0.25, 0.25, paper[1] - 0.25, paper[2] - 0.25),
	paper = c(8.5, 11), text.map = NULL, polygon.map = NULL, line.map = NULL,
	image.map = NULL, background = 1, command = "", variable = "")
{
	if(length(paper) != 2)
		stop("pdf.graph: paper must give 2 values: width and height in inches")
	fault <- .device.arg.fault("pdf.graph", list(width = width, height = height, pointsize = pointsize,
		font = font, background = background), list(color = color),
		list(file = file, command = command, variable = variable), c(list(paper = paper, region = region),
		if(!is.null(colors)) list(colors = colors), if(!is.null(text.map)) list(text.map = text.map),
		if(!is.null(polygon.map)) list(polygon.map = polygon.map), if(!is.null(line.map)) list(line.map = line.map),
		if(!is.null(image.map)) list(image.map = image.map)))
	if(length(fault)) stop(fault)
	if(length(paper) != 2)
		stop("pdf.graph: paper must give 2 values: width and height in inches")
	if(length(region) != 4)
		stop("pdf.graph: region must give 4 values: left, bottom, right and top in inches")
	if(is.null(colors)) {
		colors <- if(color) matrix(c(1, 0, 1, 0, 0, 1, 1, 0,  1, 0, 0, 1, 0, 1, 0, 1,
			1, 0, 0, 0, 1, 0, 1, 1), ncol = 3)
			else c(1, 0, 0.6, 0.3, 0.9, 0.4, 0.7, 0.1, 0.5, 0.8, 0.2)
		map <- 2:(if(color) 8 else 11)
		if(is.null(text.map)) text.map <- map
		if(is.null(polygon.map)) polygon.map <- map
		if(is.null(line.map)) line.map <- map
		if(is.null(image.map)) image.map <- map
	}
	ncolors <- if(color) length(colors) %/% 3 else length(colors)
	# rows of a colour matrix go in as red, green, blue triples
	if(color && length(dim(colors)) == 2) colors <- t(colors)
	how <- 0
	output <- file
	if(nchar(command) > 0) {
		how <- 1
		output <- command
	}
	else if(nchar(variable) > 0) {
		how <- 2
		output <- variable
	}
	m <- function(x) if(is.null(x)) integer(0) else as.integer(x)
	text.map <- m(text.map)
	polygon.map <- m(polygon.map)
	line.map <- m(line.map)
	image.map <- m(image.map)
	z <- .caller.C("S_pdf", as.character(output), as.integer(how), width = as.double(width),
		height = as.double(height), region = as.double(region), as.double(paper),
		pointsize = as.double(pointsize), as.integer(font), as.integer(!color),
		as.double(colors), ncolors = as.integer(ncolors), text.map, length(text.map),
		polygon.map, length(polygon.map), line.map, length(line.map), image.map,
		length(image.map), as.integer(background))
	# colour k of the device: row line.map[k] of the table
	if(ncolors > 0)
		.grz.device.colors(if(color) matrix(as.double(colors), ncol = 3, byrow = T) else as.double(colors),
			map = if(length(line.map)) line.map else 1:ncolors)
	invisible(z[c("width", "height", "region", "pointsize")])
}

# ---- troff pic ---------------------------------------------------------------
# Width and height in inches; the output is a file or, with `command`, a command's input.
pic <- function(file = "S.pic", width = 6, height = 6, pointsize = 10, command = "")
{
	is.command <- nchar(command) > 0
	.C("pic", as.character(if(is.command) command else file), as.integer(is.command),
		as.integer(round(1000 * width)), as.integer(round(1000 * height)), as.integer(pointsize))
	invisible()
}

# ---- HP-GL -------------------------------------------------------------------
# Sizes in inches; file "" writes to the terminal, in line with the plotter.
# Colour k is pen k of a carousel of 24.
hpgl <- function(file = "", width = 10, height = 7.5, ask = T, advance = F, pens = 2,
	velocity = 40, rotate = F, escapes = nchar(file) == 0)
{
	.C("hpgl", as.single(width), as.single(height), as.integer(ask), as.integer(advance),
		as.integer(pens), as.integer(velocity), as.integer(rotate), as.character(file),
		as.integer(escapes))
	.grz.set.device.palette(rep(.grz.standard.colors, length = 24))
	invisible()
}

# ---- Character printer -------------------------------------------------------
# A page of `width` columns and `height` lines; file "" prints on standard output.
printer <- function(width = 80, height = 64, file = "", command = "")
{
	is.command <- nchar(command) > 0
	.C("printer", as.integer(width), as.integer(height),
		as.character(if(is.command) command else file), as.integer(is.command))
	invisible()
}
