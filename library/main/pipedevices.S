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
	graphicsPipe(.device.program("tek4014dev"), as.single(pause))
tek4010 <- function(pause = 1)
	graphicsPipe(.device.program("tek4010dev"), as.single(pause))

.device.text <- function(s) c(nchar(s), if(nchar(s)) ichar(s) else numeric(0))

# PostScript files: one file per page, or every page in one file with
# onefile = T.  Without a file name each page gets a new ps.out.XXXXXXX; a
# named file holds the first page, and later pages go to numbered files
# beside it (2x.ps, 3x.ps, ..., or the number in place of a run of "#" in
# the name, as the metafile devices name their pages).  print = T hands
# each finished file to command.
# The imageable region in points of a named paper: the paper less 18 points
# at every edge.
.ps.file.region <- function(paper)
{
	p <- casefold(paper, upper = T)
	size <- switch(p,
		A = , LETTER = c(8.5, 11),
		LEGAL = c(8.5, 14),
		B = , LEDGER = c(11, 17),
		EXECUTIVE = c(7.25, 10.5),
		A3 = c(297, 420)/25.4,
		A4 = c(210, 297)/25.4,
		A5 = c(148, 210)/25.4,
		B4 = c(250, 353)/25.4,
		B5 = c(176, 250)/25.4,
		NULL)
	if(is.null(size))
		stop(paste("no default region for paper \"", paper, "\": give region", sep = ""))
	c(18, 18, 72 * size[1] - 18, 72 * size[2] - 18)
}

ps.file <- function(file = "", paper = "letter", horizontal = T, width = 0, height = 0, pointsize = 0,
	region = NULL, print = F, command = "", onefile = F, title = "", fonts = .PostScript.fonts,
	colors = .PostScript.colors, prolog = .Device.prolog)
{
	# Without a region the page is the paper less a quarter inch at every edge,
	# as the PostScript device's default; the program draws nothing without one.
	if(is.null(region)) region <- .ps.file.region(paper)
	r <- as.numeric(region)
	if(length(r) != 4)
		stop("region must give left, bottom, right and top in points")
	options <- c(width, height, as.numeric(horizontal), as.numeric(print), pointsize, r,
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
	if(onefile) .C("S_send_ps_int", 1:1, "lo")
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
	options <- c(width, height, as.numeric(horizontal), as.numeric(onefile), as.numeric(print), -1,
		resolution, -1, .device.text(paper), .device.text(template), .device.text(file))
	dev <- graphicsPipe(.device.program("pclfiledev"), options)
	.grz.device.colors(1 - .laserjet.levels/16)
	invisible(dev)
}
# The halftone levels (of 16, 16 black) of the LaserJet program's colours 1 to 10.
.laserjet.levels <- c(16, 6, 11, 1, 10, 5, 14, 8, 3, 13)
