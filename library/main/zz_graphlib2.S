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
.grz.legend <- function(x, y = NULL, legend, ...)
{
	.grz.ready()
	if(is.null(y) && is.list(x)) {
		y <- x$y
		x <- x$x
	}
	invisible(.Internal(legend(x = x, y = y, legend = legend, ...), "S_legend"))
}
