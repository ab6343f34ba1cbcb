# The graphics library's plot types: polygons, segments and arrows.  Like
# the library's plot and points, each function keeps its traditional body
# for the legacy-graphics setting and calls the library when it is off.
polygon <- .grz.switch(polygon, quote(.grz.polygon(...)))
.grz.polygon <- function(x, y, ...)
{
	.grz.ready()
	xy <- if(missing(y)) .grz.xy(x, NULL, T) else .grz.xy(x, y, F)
	invisible(.Internal(polygon(x = xy$x, y = xy$y, ...), "S_polygon"))
}
segments <- .grz.switch(segments, quote(.grz.segments(...)))
.grz.segments <- function(x1, y1, x2 = NULL, y2 = NULL, ...)
{
	.grz.ready()
	invisible(.Internal(segments(x1 = x1, y1 = y1, x2 = x2, y2 = y2, ...), "S_segments"))
}
arrows <- .grz.switch(arrows, quote(.grz.arrows(...)))
.grz.arrows <- function(x1, y1, x2 = NULL, y2 = NULL, ...)
{
	.grz.ready()
	invisible(.Internal(arrows(x1 = x1, y1 = y1, x2 = x2, y2 = y2, ...), "S_segments"))
}
legend <- .grz.switch(legend, quote(.grz.legend(...)))
.grz.legend <- function(x, y = NULL, legend = NULL, ...)
{
	.grz.ready()
	if(is.null(y) && is.list(x)) {
		y <- x$y
		x <- x$x
	}
	invisible(.Internal(legend(x = x, y = y, legend = legend, ...), "S_legend"))
}
# The plot types that have no traditional function of their own stop in
# the legacy setting; where a traditional one exists it keeps its body.
.grz.switch2 <- function(name, new)
{
	if(exists(name)) return(.grz.switch(get(name), new))
	f <- function(...) NULL
	f[[length(f)]] <- substitute(if(.grz.on()) NEW else stop(MSG), list(NEW = new, MSG = paste(name,
		"is drawn by the graphics library: turn it on with use.legacy.graphics(F)")))
	f
}
# The traditional bar plot takes its style as arguments of its own: those
# given go into the library's style list, the defaults are the library's.
barplot <- .grz.switch2("barplot", quote({
	.grz.style <- list()
	if(!missing(inside)) .grz.style$inside <- inside
	if(!missing(beside)) .grz.style$beside <- beside
	if(!missing(horiz)) .grz.style$horiz <- horiz
	if(!missing(blocks)) .grz.style$blocks <- blocks
	if(!missing(histo)) .grz.style$histo <- histo
	if(!missing(axes)) .grz.style$axes <- axes
	if(!missing(erase)) .grz.style$erase <- erase
	.grz.barplot(height, width = if(missing(width)) NULL else width, names = names, legend = legend,
		space = if(missing(space)) NULL else space, angle = if(missing(angle)) NULL else angle,
		density = if(missing(density)) NULL else density, col = if(missing(col)) NULL else col,
		style = .grz.style, ...)
}))
.grz.barplot <- function(height, ...)
{
	.grz.ready()
	if(is.null(dim(height))) height <- matrix(height, ncol = 1)
	.Internal(barplot(height = height, ...), "S_barplot")
}
bxp <- .grz.switch2("bxp", quote(.grz.bxp(z, style = if(missing(style)) list() else style, ...)))
.grz.bxp <- function(z, ...)
{
	.grz.ready()
	.Internal(bxp(z = z, ...), "S_bxp")
}
boxplot <- .grz.switch2("boxplot", quote(.grz.boxplot(..., style = if(missing(style)) list() else style)))
.grz.boxplot <- function(...)
{
	.grz.ready()
	.Internal(boxplot(...), "S_boxplot")
}
pie <- .grz.switch2("pie", quote(.grz.pie(..., style = if(missing(style)) NULL else style)))
.grz.pie <- function(x, ...)
{
	.grz.ready()
	if(missing(x)) x <- NULL
	invisible(.Internal(pie(x = x, ...), "S_pie"))
}
symbols <- .grz.switch2("symbols", quote(.grz.symbols(...)))
.grz.symbols <- function(x, y, ...)
{
	.grz.ready()
	xy <- if(missing(y)) .grz.xy(x, NULL, T) else .grz.xy(x, y, F)
	invisible(.Internal(symbols(x = xy$x, y = xy$y, ...), "S_symbols"))
}
stars <- .grz.switch2("stars", quote(.grz.stars(...)))
.grz.stars <- function(x, head = character(0), ...)
{
	.grz.ready()
	invisible(.Internal(stars(x = x, head = head, ...), "S_stars"))
}
usa <- .grz.switch2("usa", quote(.grz.usa(...)))
.grz.usa <- function(...)
{
	.grz.ready()
	invisible(.Internal(usa(...), "S_usa"))
}
