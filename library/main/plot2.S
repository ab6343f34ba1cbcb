# Box plots and bar charts.  boxplot computes the statistics of each group
# and, when drawing, hands them to bxp with the style list; bxp and barplot
# end with a chained call of title, so their value is the box or bar centres.
boxplot.style <- list(boxwex = 0.5, boxcol = -1, medlwd = 1, medcol = 1, medchar = F,
	medpch = "*", medline = T, confint = F, confcol = -1, confangle = -1,
	confdensity = -1, confnotch = F, whisklty = 2, staplelty = 1, staplewex = 0.5,
	staplehex = 1, outchar = F, outpch = "*", outline = T, outwex = 0.5)
boxplot <- function(..., style = boxplot.style) .S(boxplot(..., style = style), "boxplot")
bxp <- function(z, style = boxplot.style, ...) .S(bxp(z = z, style = style, ...), "bxp")
barplot.style <- list(space = 0.2, inside = T, beside = F, horiz = F, angle = 45, density = 5,
	col = 0, blocks = T, histo = F, axes = T, erase = T)
# Slice values and bar heights reach the routines in single precision: a
# finite value beyond its range would read as Inf (which they take for a
# missing value), and slices all below it as 0.  The message, or NULL.
.single.values <- function(v, label, small = F)
{
	if(!is.numeric(v) || is.list(v)) return(NULL)
	v <- abs(as.vector(v))
	v <- v[!is.na(v) & v != Inf]
	if(length(v) == 0) return(NULL)
	if(max(v) > 3.4028234663852886e+38)
		return(paste(label, "outside the single-precision range of the plotting layer (magnitudes to 3.4e38)"))
	if(small && any(v != 0) && max(v) < 1.1754943508222875e-38)
		return(paste(label, "too small for the single precision of the plotting layer (magnitudes from 1.2e-38)"))
	NULL
}
barplot <- function(height, width = 1, names = NULL, legend = NULL, space = 0.2, inside = T,
	beside = F, horiz = F, angle = 45, density = 5, col = 0, blocks = T, histo = F,
	axes = T, erase = T, ...)
{
	if(!missing(height) && length(problem <- .single.values(height, "bar heights")))
		stop(problem)
	opt <- list(width = width)
	if(!is.null(names)) opt$names <- as.character(names)
	if(!is.null(legend)) opt$legend <- as.character(legend)
	style <- list(space = space, inside = inside, beside = beside, horiz = horiz,
		angle = angle, density = density, col = col, blocks = blocks, histo = histo,
		axes = axes, erase = erase)
	.S(barplot(height, opt, style, ...), "barplot")
}

# Symbols at points: the argument named circles, squares, rectangles, stars,
# thermometers or boxplots carries the parameters.
symbols <- function(...) .S(symbols(...), "symbols")
# Time series against one time axis.
tsplot <- function(...) .S(tsplot(...), "tsplot")
tslines <- function(...) .S(tslines(...), "tslines")
tspoints <- function(...) .S(tspoints(...), "tslines")
# Contour lines of z over the grid x by y.
contour <- function(...) .S(contour(...), "contour")
# A surface seen in perspective from the eye, hidden lines removed: the
# matrix and the eye are turned so that the eye looks from the left of the
# grid, the grid spans -xr .. xr by -yr .. yr, and the drawing fills a raster
# of width by height units, which become the user coordinates.
persp <- function(z, eye = c(-6, -8, 5), xr = 1, yr = 1, width = 1000, height = 800)
{
	d <- dim(z)
	if(length(d) != 2) stop("z must be a matrix")
	if(!is.numeric(z) && !is.logical(z)) stop("z must be a numeric matrix")
	# values that cannot be drawn (NaN, infinities) are missing, as NA is
	z <- as.single(z)
	z[is.na(z) | z == Inf | z == -Inf] <- NA
	num <- function(v, n) is.numeric(v) && length(v) == n && !any(is.na(v) | v == Inf | v == -Inf)
	if(!num(eye, 3)) stop("eye must be three finite numbers: x, y and z")
	if(!num(xr, 1) || !num(yr, 1) || xr <= 0 || yr <= 0) stop("xr and yr must be positive numbers")
	if(!num(width, 1) || !num(height, 1) || width < 21 || height < 21 || width > 1e9 || height > 1e9)
		stop("width and height must be numbers of raster units from 21 to 1e9")
	v <- .Fortran("vantag", z = as.single(z), as.integer(d[1]), as.integer(d[2]), nr = integer(1),
		nc = integer(1), ex = as.single(eye[1]), ey = as.single(eye[2]), orient = as.integer(1),
		as.single(xr), as.single(yr), NAOK = T)
	if((v$orient - 1) %% 2 == 1) {
		h <- xr
		xr <- yr
		yr <- h
	}
	plot(0, 0, type = "n", axes = F, xlab = "", ylab = "")
	.Fortran("persp", v$z, as.single(xr), as.single(yr), v$ex, v$ey, as.single(eye[3]), v$nr, v$nc,
		as.integer(width), as.integer(height), NAOK = T)
	invisible()
}

# Hierarchical cluster trees.  dist's packed distances travel with their
# number of items as "Size".
hclust <- function(dist, ...)
{
	# numbers in a square matrix or packed, as dist gives them
	numbers <- function(d) (mode(d) == "numeric" || mode(d) == "logical") && length(dim(d)) <= 2
	if(missing(dist)) {
		sim <- list(...)$sim
		if(!is.null(sim) && !numbers(sim)) stop("sim must be similarities: a square matrix, or packed as dist packs distances")
		if(any(is.na(sim))) stop("missing values are not allowed in sim")
		return(.S(hclust(...), "hclust"))
	}
	if(!numbers(dist)) stop("dist must be distances: a square matrix, or the packed result of dist")
	if(any(is.na(dist))) stop("missing values are not allowed in dist")
	if(is.null(dim(dist)) && is.null(attr(dist, "Size"))) {
		n <- (1 + sqrt(1 + 8 * length(dist)))/2
		dist <- as.vector(dist)
		attr(dist, "Size") <- as.integer(round(n))
	}
	.S(hclust(dist, ...), "hclust")
}
clorder <- function(...) .S(clorder(...), "clorder")
plclust <- function(...) .S(plclust(...), "plclust")
labclust <- function(...) .S(labclust(...), "labclust")

# Pie charts (the style list sets the size, the label placement and each
# slice's shading), tables of bars, and star plots.
pie.style <- list(size = 0.75, inner = 0.3, outer = 1.1, angle = 45, density = 0, col = 0, rotate = T)
pie <- function(..., style = pie.style)
{
	a <- list(...)
	nm <- names(a)
	if(is.null(nm)) nm <- rep("", length(a))
	x <- if(any(nm == "x")) a[nm == "x"] else a[nm == ""]
	if(length(x) && length(problem <- .single.values(x[[1]], "pie values", T)))
		stop(problem)
	.S(pie(..., style = style), "pie")
}
mulbar <- function(...) .S(mulbar(...), "mulbar")
stars <- function(...) .S(stars(...), "stars")
xstars <- function(...) .S(xstars(...), "xstars")

# x-y points put in an order for drawing a line through them.
xysort <- function(...) .S(xysort(...), "xysort")

# Faces of the rows of a matrix, and the outline map of the states.
faces <- function(...) .S(faces(...), "faces")
usa <- function(...) .S(usa(...), "usa")

# A slide of text lines; lines beginning with a period are formatting
# commands.  Stroke fonts are S objects named "font." and the font's name.
vu <- function(...) .S(vu(...), "vu")
