# Old-style dynamic graphics, image plots, printing and text mode of the
# current device, and contour lines traced into files, one file per level.
brush <- function(data, ...) .S(brush(data, ...), "brush")
spin <- function(x, ...) .S(spin(x, ...), "spin")
image <- function(x, ...) .S(image(x, ...), "image")
printgraph <- function(...)
	if(nargs() == 0) .S(printgraph(), "textmode") else .S(printgraph(...), "print")
textmode <- function(...) .S(textmode(...), "textmode")
graphicsmode <- function(...) .S(graphicsmode(...), "textmode")
redraw <- function(...) .S(redraw(...), "textmode")
contour.save <- function(x = seq(0, 1, length = nrow(z)), y = seq(0, 1, length = ncol(z)), z, levels, files,
	triangles = F)
{
	z <- as.matrix(z)
	if(length(files) != length(levels)) stop("need one file for each level")
	if(length(x) != nrow(z) || length(y) != ncol(z))
		stop("x must have one value per row of z and y one per column")
	.C("S_savecont_init", as.single(levels), as.character(files), length(levels))
	on.exit(.C("S_savecont_done"))
	.C("S_contour", as.single(x), as.single(y), as.single(z), nrow(z), ncol(z), as.single(levels),
		length(levels), F, F, as.logical(triangles))
	invisible(files)
}
