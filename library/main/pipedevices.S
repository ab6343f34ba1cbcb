# The device programs driven over the device pipe: Tektronix 4014 and
# 4010/4012 terminals, PostScript files and HP LaserJet files.  Each opener
# starts its program with its start options and, for the PostScript
# program, hands over the prolog, fonts, colours and page options.

# The PostScript prolog of the device programs: the PostScript device's
# procedures and the ones the device programs' writer adds.  Relative
# motions h, j, k, l (dx dy with the signs of their quadrant), x, y, w, z
# (one coordinate) draw, or while the pen is up (Pu) only move and run the
# point procedure there; a, b, c take width height left bottom and build,
# fill or stroke a rectangle; SC takes a colour number; SImageUneven takes
# cells across, cells up, bits per cell and the two boundary arrays (in
# cells), then reads one hexadecimal line per row of cells.
.Device.prolog <- c(.PostScript.prolog,
"/bd { bind def } def",
"/PVer 1 def",
"/Iv { } bd",
"/SC { /col exch def setcol } bd",
"/Cl { grestore gsave lty St lwd Sw col SC Cb",
"  /cy1 exch def /cx1 exch def /cy0 exch def /cx0 exch def",
"  newpath cx0 cy0 moveto cx1 cy0 lineto cx1 cy1 lineto cx0 cy1 lineto closepath clip newpath } def",
"/Penup false def",
"/Mark { } def",
"/Pu { load /Mark exch def /Penup true def } bd",
"/Pd { /Mark { } def /Penup false def } bd",
"/Px { Mark } def",
"/Rel { Penup { rmoveto Px } { rlineto } ifelse } def",
"/h { Rel } def",
"/j { neg Rel } def",
"/k { exch neg exch Rel } def",
"/l { neg exch neg exch Rel } def",
"/x { 0 Rel } def",
"/y { 0 exch Rel } def",
"/w { neg 0 Rel } def",
"/z { neg 0 exch Rel } def",
"/m { moveto Penup { Px } if } def",
"/a { newpath moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath } bd",
"/b { a fill } bd",
"/c { a stroke } bd",
"/Pc { currentpoint P } def",
"/Ph { Pc } def",
"/SImageUneven { /Yb exch def /Xb exch def /Bits exch def /Up exch def /Across exch def",
"  /Row Across Bits mul 7 add 8 idiv string def",
"  gsave 1 Across div 1 Up div scale",
"  0 1 Up 1 sub { /Jr exch def currentfile Row readhexstring pop pop",
"    0 1 Across 1 sub { /Ic0 exch def",
"      Bits 4 eq { Row Ic0 2 idiv get Ic0 2 mod 0 eq { -4 bitshift } { 15 and } ifelse }",
"        { Bits 8 eq { Row Ic0 get } { Row Ic0 2 mul get 8 bitshift Row Ic0 2 mul 1 add get or } ifelse } ifelse",
"      dup 0 gt IColors length 0 gt and",
"        { 1 sub IColors length mod IColors exch get",
"          dup type /arraytype eq { aload pop setrgbcolor } { setgray } ifelse",
"          Xb Ic0 get Yb Jr get Xb Ic0 1 add get Xb Ic0 get sub Yb Jr 1 add get Yb Jr get sub rectfill }",
"        { pop } ifelse } for } for grestore } bd",
"/SImageUneven16BitColormap { SImageUneven } bd",
"/SImage { /Bits exch def /Up exch def /Across exch def",
"  Across Up Bits [ 0 1 Across { } for ] [ 0 1 Up { } for ] SImageUneven } bd"
)

# The programs live in SHOME/cmd.
.device.program <- function(name) paste(getenv("SHOME"), "/cmd/", name, sep = "")

# Tektronix terminals: pause 1 prompts "GO?" before a new page, 0 erases at
# once, -1 makes a hard copy first.
tek4014 <- function(pause = 1)
{
	if(is.na(pause[1])) stop("tek4014: pause must not be NA")
	graphicsPipe(.device.program("tek4014dev"), as.single(pause[1]))
}
tek4010 <- function(pause = 1)
{
	if(is.na(pause[1])) stop("tek4010: pause must not be NA")
	graphicsPipe(.device.program("tek4010dev"), as.single(pause[1]))
}

.device.text <- function(s) c(nchar(s), if(nchar(s)) ichar(s) else numeric(0))

# PostScript files: one file per page, or every page in one file with
# onefile = T.  Without a file name each page gets a new ps.out.XXXXXXX; a
# named file holds the first page, and later pages go to numbered files
# beside it (2x.ps, 3x.ps, ..., or the number in place of a run of "#" in
# the name, as the metafile devices name their pages).  print = T hands
# each finished file to command.
# The size in inches of a named paper, as the device programs know them
# (upper or lower case); NULL for a name they do not know.
.paper.inches <- function(paper)
{
	iso <- function(k, mm) if(k >= 0 && k <= 10) mm[c(2 * k + 1, 2 * k + 2)]/25.4 else NULL
	p <- casefold(paper, upper = T)
	# A0 to A10 and B0 to B10: ISO 216, in millimetres
	a <- c(841, 1189, 594, 841, 420, 594, 297, 420, 210, 297, 148, 210, 105, 148, 74, 105, 52, 74, 37, 52, 26, 37)
	b <- c(1000, 1414, 707, 1000, 500, 707, 353, 500, 250, 353, 176, 250, 125, 176, 88, 125, 62, 88, 44, 62, 31, 44)
	n <- nchar(p)
	if((n == 2 || n == 3) && match(substring(p, 1, 1), c("A", "B"), 0) > 0 &&
		match(substring(p, 2, n), as.character(0:10), 0) > 0) {
		k <- match(substring(p, 2, n), as.character(0:10)) - 1
		return(iso(k, if(substring(p, 1, 1) == "A") a else b))
	}
	switch(p,
		A = , LETTER = c(8.5, 11),
		B = , LEDGER = c(11, 17),
		C = c(17, 22),
		D = c(22, 34),
		E = c(34, 44),
		F = c(28, 40),
		E1 = c(44, 68),
		DL = c(110, 220)/25.4,
		C0 = c(36, 51.2),
		C1 = c(25.6, 36),
		C2 = c(18, 25.6),
		C3 = c(12.8, 18),
		C4 = c(9, 12.8),
		C5 = c(6.4, 9),
		C6 = c(4.5, 6.4),
		C7 = c(3.2, 4.5),
		LEGAL = c(8.5, 14),
		EXECUTIVE = c(7.25, 10.5),
		MONARCH = c(3.675, 7.5),
		COM10 = , COMMERCIAL10 = , "COM-10" = , "COMMERCIAL 10" = c(4.125, 9.5),
		NULL)
}

# The imageable region in points of a named paper: the paper less 18 points
# at every edge.
.ps.file.region <- function(paper)
{
	size <- if(length(paper) == 1 && !is.na(paper)) .paper.inches(paper)
	if(is.null(size))
		{ frame.attr("name.caller") <- T; stop(paste("no default region for paper \"", paste(paper, collapse = " "), "\": give region", sep = "")) }
	c(18, 18, 72 * size[1] - 18, 72 * size[2] - 18)
}

# What is wrong with the start options of a device program, NULL when
# nothing: a number that is NA, or a text longer than the 127 characters
# the programs keep of a file name, template or print command (a longer one
# would be cut short: another file, another command).
.device.options.fault <- function(who, x, names, texts = character(0), what = character(0))
{
	if(any(is.na(x)))
		return(paste(who, ": ", paste(names, collapse = ", "), " must not be NA", sep = ""))
	for(i in seq(along = texts))
		if(nchar(texts[i]) > 127)
			return(paste(who, ": the ", what[i], " may have at most 127 characters, not ",
				nchar(texts[i]), sep = ""))
	NULL
}

# True when text is a PostScript name: written after a "/" in the file, it
# must be one token, so a font name like "Times-Roman showpage" cannot add
# code to the page.
.ps.name <- function(text)
{
	if(is.na(text) || nchar(text) == 0) return(F)
	codes <- ichar(text)
	!any(codes <= 32 | codes >= 127 | match(codes, c(37, 40, 41, 47, 60, 62, 91, 93, 123, 125), 0) > 0)
}

ps.file <- function(file = "", paper = "letter", horizontal = T, width = 0, height = 0, pointsize = 0,
	region = NULL, print = F, command = "", onefile = F, title = "", fonts = .PostScript.fonts,
	colors = .PostScript.colors, prolog = .Device.prolog)
{
	fault <- .device.arg.fault("ps.file", list(width = width, height = height, pointsize = pointsize),
		list(horizontal = horizontal, print = print, onefile = onefile),
		list(file = file, paper = paper, command = command, title = title),
		if(!is.null(region)) list(region = region))
	if(length(fault)) stop(fault)
	if(!is.numeric(colors) && !is.logical(colors))
		stop("ps.file: colors must be numbers: grey levels, or a matrix of red, green and blue")
	if(!is.character(fonts)) stop("ps.file: fonts must be texts, the names of PostScript fonts")
	if(!is.character(prolog)) stop("ps.file: prolog must be texts, lines of PostScript")
	# Without a region the page is the paper less a quarter inch at every edge,
	# as the PostScript device's default; the program draws nothing without one.
	if(is.null(region)) region <- .ps.file.region(paper)
	r <- as.numeric(region)
	if(length(r) != 4)
		stop("region must give left, bottom, right and top in points")
	fault <- .device.options.fault("ps.file", c(width[1], height[1], horizontal[1], print[1], pointsize[1], r,
		onefile[1]), c("width", "height", "horizontal", "print", "pointsize", "region", "onefile"),
		c(file[1], command[1]), c("file name", "print command"))
	if(length(fault)) stop(fault)
	# what the program's PostScript needs, checked before it is started
	if(length(fonts) < 1)
		stop("ps.file: fonts must name at least one font")
	for(i in seq(along = fonts))
		if(!.ps.name(fonts[i]))
			stop(paste("ps.file: font ", i, " is not a PostScript font name (blanks, control characters, ",
				"characters beyond ASCII and ( ) < > [ ] { } / % have no place in one)", sep = ""))
	if(length(colors) < 1 || any(is.na(colors)))
		stop("ps.file: colors must give at least one colour, and no NA")
	if(length(dim(colors)) == 2 && ncol(colors) != 3)
		stop("ps.file: a matrix of colors must have 3 columns (red, green, blue)")
	options <- c(width[1], height[1], as.numeric(horizontal[1]), as.numeric(print[1]), pointsize[1], r,
		.device.text(paper), .device.text(file))
	dev <- graphicsPipe(.device.program("psfiledev"), options)
	.C("S_send_ps_strings", as.character(prolog), length(prolog), "Ap")
	.C("S_send_ps_strings", as.character(fonts), length(fonts), "f")
	d <- dim(colors)
	if(length(d) != 2) d <- c(length(colors), 1)
	.C("S_send_ps_colors", as.single(colors), as.integer(d[1]), as.integer(d[2]), "cg")
	if(!is.null(region)) .C("S_send_ps_floats", as.single(region), 4:4, "r")
	if(nchar(command)) .C("S_send_ps_string", as.character(command), "C")
	if(nchar(title)) .C("S_send_ps_string", as.character(title), "t")
	if(onefile[1]) .C("S_send_ps_int", 1:1, "lo")
	.grz.device.colors(colors)
	invisible(dev)
}

# LaserJet files: resolution 75, 100, 150 or 300 rasters per inch.  A named
# file holds every page with onefile = T, else the first page, later pages
# going to numbered files beside it as ps.file names them.  Without a name,
# pages go into LaserJet.out with onefile = T, else into new files named by
# template (lj.out.####.lj when it is empty).
laserjet.file <- function(file = "", paper = "letter", horizontal = T, width = 0, height = 0, resolution = 300,
	onefile = F, print = F, template = "")
{
	if(length(paper) != 1 || is.na(paper) || match(casefold(paper, upper = T), .laserjet.papers, 0) == 0)
		stop(paste("laserjet.file: no LaserJet paper code for paper \"", paste(paper, collapse = " "),
			"\" (executive, letter, legal, A4, monarch, com10, DL or C5)", sep = ""))
	fault <- .device.options.fault("laserjet.file", c(width[1], height[1], horizontal[1], onefile[1], print[1],
		resolution[1]), c("width", "height", "horizontal", "onefile", "print", "resolution"),
		c(file[1], template[1]), c("file name", "template"))
	if(length(fault)) stop(fault)
	options <- c(width[1], height[1], as.numeric(horizontal[1]), as.numeric(onefile[1]), as.numeric(print[1]), -1,
		resolution[1], -1, .device.text(paper), .device.text(template), .device.text(file))
	dev <- graphicsPipe(.device.program("pclfiledev"), options)
	.grz.device.colors(1 - .laserjet.levels/16)
	invisible(dev)
}
# The paper names the LaserJet program has a paper code for.
.laserjet.papers <- c("EXECUTIVE", "A", "LETTER", "LEGAL", "A4", "MONARCH", "COM10", "COMMERCIAL10", "COM-10",
	"COMMERCIAL 10", "DL", "C5")
# The halftone levels (of 16, 16 black) of the LaserJet program's colours 1 to 10.
.laserjet.levels <- c(16, 6, 11, 1, 10, 5, 14, 8, 3, 13)
