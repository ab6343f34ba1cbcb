# The metafile devices: Windows Metafiles (with the placeable header) and
# Enhanced Metafiles, one file per page.  The file name is a template whose
# run of "#" becomes the page number; without "#", pages after the first put
# their number in front of the file's name.  Sizes are in inches; `colors`
# is a matrix of red, green and blue columns (0 to 255), and the maps send
# colour number i to row map[i] of it.
.metafile.open <- function(routine, file, width, height, pointsize, fonts, gray, colors,
	text.map, polygon.map, line.map, image.map, background, fill.background, lwd.unit, ratio)
{
	frame.attr("name.caller") <- T
	who <- if(routine == "S_wmf") "wmf.graph" else "emf.graph"
	fault <- .device.arg.fault(who, list(width = width, height = height, pointsize = pointsize,
		background = background, lwd.unit = lwd.unit, ratio = ratio), list(gray = gray,
		fill.background = fill.background), list(file = file), c(if(!is.null(colors)) list(colors = colors),
		if(!is.null(text.map)) list(text.map = text.map), if(!is.null(polygon.map)) list(polygon.map = polygon.map),
		if(!is.null(line.map)) list(line.map = line.map), if(!is.null(image.map)) list(image.map = image.map)))
	if(length(fault)) stop(fault)
	if(!is.character(fonts)) stop(paste(who, ": fonts must be texts, the names of fonts", sep = ""))
	m <- function(x) if(is.null(x)) integer(0) else as.integer(x)
	text.map <- m(text.map)
	polygon.map <- m(polygon.map)
	line.map <- m(line.map)
	image.map <- m(image.map)
	# colour k of the device: row line.map[k] of its table (the built-in one
	# without colors)
	table <- if(length(colors)) matrix(as.integer(round(colors)), ncol = 3, byrow = length(dim(colors)) != 2)
		else if(gray) .metafile.grays else .metafile.colors
	map <- if(length(line.map)) line.map else 1:nrow(table)
	# Colour 0 (erasing, the legend's box) is the background colour row.
	# background = 0, the default, is the page's white: a white row goes
	# after the table, and the maps left out keep to the table's own rows,
	# so colour numbers go round the table as before.  (Maps that name rows
	# outside the table are left for the device to refuse.)
	n <- nrow(table)
	if(length(background) == 1 && !is.na(background) && background == 0 &&
		all(match(c(text.map, polygon.map, line.map, image.map), 1:n, 0) > 0)) {
		table <- rbind(table, c(255, 255, 255))
		if(!length(text.map)) text.map <- 1:n
		if(!length(polygon.map)) polygon.map <- 1:n
		if(!length(line.map)) line.map <- 1:n
		if(!length(image.map)) image.map <- 1:n
		background <- n + 1
	}
	colors <- t(table)
	fonts <- as.character(fonts)
	z <- .caller.C(routine, as.character(file), as.double(width), as.double(height), double(1), double(1),
		pointsize = as.double(pointsize), fonts, length(fonts), as.integer(gray),
		as.integer(round(colors)), ncolors = as.integer(length(colors) %/% 3), text.map,
		length(text.map), polygon.map, length(polygon.map), line.map, length(line.map),
		image.map, length(image.map), as.integer(background), as.integer(fill.background),
		as.integer(lwd.unit), ratio = as.double(ratio))
	.grz.device.colors(table, top = 255, map = map)
	invisible(z[c("pointsize", "ncolors", "ratio")])
}

# The devices' own tables, used when no colors are given.
.metafile.colors <- matrix(c(0, 255, 0, 0, 255, 255, 0,  0, 0, 255, 0, 255, 0, 255,  0, 0, 0, 255, 0, 255, 255), ncol = 3)
.metafile.grays <- matrix(rep(c(0, 200, 100, 240, 110, 40, 160), 3), ncol = 3)

wmf.graph <- function(file = "plot#.wmf", width = 8, height = 6, pointsize = 0, fonts = character(0),
	gray = F, colors = NULL, text.map = NULL, polygon.map = NULL, line.map = NULL, image.map = NULL,
	background = 0, fill.background = F, lwd.unit = 15, ratio = 0.8)
	.metafile.open("S_wmf", file, width, height, pointsize, fonts, gray, colors, text.map,
		polygon.map, line.map, image.map, background, fill.background, lwd.unit, ratio)

emf.graph <- function(file = "plot#.emf", width = 8, height = 6, pointsize = 0, fonts = character(0),
	gray = F, colors = NULL, text.map = NULL, polygon.map = NULL, line.map = NULL, image.map = NULL,
	background = 0, fill.background = F, lwd.unit = 15, ratio = 0.8)
	.metafile.open("S_emf", file, width, height, pointsize, fonts, gray, colors, text.map,
		polygon.map, line.map, image.map, background, fill.background, lwd.unit, ratio)

# The Java graphics device: a receiver object of the Java VM in the engine's
# process draws the plots.  `settings` are "name=value" strings (width and
# height in pixels among them), passed to the receiver as they stand.
java.graph <- function(settings = character(0))
{
	.C("S_jgdevice", paste(as.character(settings), collapse = "\n"))
	invisible()
}
