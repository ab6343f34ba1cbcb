# The graphics library's plot types: polygons, segments and arrows.  Like
# the library's plot and points, each function keeps its traditional body
# for the legacy-graphics setting and calls the library when it is off.
polygon <- .grz.switch(polygon, quote(.grz.polygon(...)))
.grz.polygon <- function(x, y, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	if(missing(x) || missing(y)) {
		xy <- if(missing(y)) .grz.xy(x, NULL, T) else .grz.xy(x, y, F)
		invisible(.Internal(polygon(x = xy$x, y = xy$y, ...), "S_polygon"))
	}
	else invisible(.Internal(polygon(x = x, y = y, ...), "S_polygon"))
}
segments <- .grz.switch(segments, quote(.grz.segments(...)))
.grz.segments <- function(x1, y1, x2 = NULL, y2 = NULL, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	invisible(.Internal(segments(x1 = x1, y1 = y1, x2 = x2, y2 = y2, ...), "S_segments"))
}
arrows <- .grz.switch(arrows, quote(.grz.arrows(...)))
.grz.arrows <- function(x1, y1, x2 = NULL, y2 = NULL, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	invisible(.Internal(arrows(x1 = x1, y1 = y1, x2 = x2, y2 = y2, ...), "S_segments"))
}
legend <- .grz.switch(legend, quote(.grz.legend(...)))
.grz.legend <- function(x, y = NULL, legend = NULL, ...)
{
	frame.attr("name.caller") <- T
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
	frame.attr("name.caller") <- T
	.grz.ready()
	m <- mode(height)
	if(m != "numeric" && m != "logical" && m != "character" && m != "complex" && m != "NULL" &&
	   !(m == "list" && is.list(height)))
		stop("height must be numbers: the heights of the bars")
	if(is.null(dim(height))) height <- matrix(height, ncol = 1)
	.Internal(barplot(height = height, ...), "S_barplot")
}
bxp <- .grz.switch2("bxp", quote(.grz.bxp(z, style = if(missing(style)) list() else style, ...)))
.grz.bxp <- function(z, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	.Internal(bxp(z = z, ...), "S_bxp")
}
# The library's box plot takes its statistics from S: each argument without
# a name is a group (a list gives one group per component), and each group
# gets the five numbers, the notch and the outliers of the traditional
# routine (range times 1.5 interquartile ranges for the whiskers).  The
# statistics run from the bottom (lower whisker, lower hinge, median, upper
# hinge, upper whisker) and the notch from its lower end, as the library's
# bxp reads them; plot = F returns them and needs no device.  Style values
# given as arguments join the style list; notch = T draws notched boxes,
# and col alone fills the boxes.
boxplot <- .grz.switch2("boxplot", quote(.grz.boxplot(..., style = if(missing(style)) list() else style)))
.grz.box.style <- c("boxwex", "boxcol", "medchar", "medpch", "medline", "medlwd", "medcol", "confint",
	"confcol", "confangle", "confdensity", "confnotch", "whisklty", "staplelty", "staplewex", "staplehex",
	"outchar", "outpch", "outline", "outwex")
.grz.boxplot <- function(..., range = 1, plot = T, names = NULL, notch = F, style = list())
{
	frame.attr("name.caller") <- T
	args <- list(...)
	tags <- names(args)
	if(is.null(tags)) tags <- rep("", length(args))
	groups <- list()
	labels <- character(0)
	for(i in seq(along = args)) {
		if(tags[i] != "") next
		a <- args[[i]]
		if(is.list(a)) {
			an <- names(a)
			if(is.null(an)) an <- rep("", length(a))
			for(j in seq(along = a)) {
				groups[[length(groups) + 1]] <- if(is.null(a[[j]])) numeric(0) else a[[j]]
				labels <- c(labels, an[j])
			}
		}
		else {
			groups[[length(groups) + 1]] <- if(is.null(a)) numeric(0) else a
			labels <- c(labels, "")
		}
	}
	if(length(groups) == 0) stop("no data")
	if(length(range) != 1 || !is.numeric(range) || is.na(range)) stop("range must be one number")
	if(!is.null(names)) {
		if(length(names) != length(groups)) stop("Should be as many names as boxplots")
		labels <- as.character(names)
	}
	k <- length(groups)
	stats <- matrix(0, 5, k)
	conf <- matrix(0, 2, k)
	n <- integer(k)
	out <- numeric(0)
	group <- integer(0)
	for(g in seq(length = k)) {
		b <- .grz.box.stats(groups[[g]], 1.5 * range)
		stats[, g] <- b$stats
		conf[, g] <- b$conf
		n[g] <- b$n
		out <- c(out, b$out)
		group <- c(group, rep(g, length(b$out)))
	}
	z <- list(stats = stats, n = n, conf = conf, names = labels)
	if(length(out)) {
		z$out <- out
		z$group <- group
	}
	if(!plot) return(z)
	style <- as.list(style)
	given <- match(tags, .grz.box.style, 0) > 0
	for(i in seq(along = args)[given]) style[[tags[i]]] <- args[[i]]
	if(notch) style$confint <- style$confnotch <- T
	# bxp fills boxes only with a box colour: col given alone fills them
	if(is.null(style$boxcol) && match("col", tags, 0)) style$boxcol <- args[[match("col", tags)]]
	# the groups (arguments without a name) and the style values among the
	# arguments are not bxp's to read: it takes what has a name of its own
	invisible(.grz.bxp(z, style = style, ...))
}
# The quantile at p of a sorted sample: the value at n p, or the mean of
# the two neighbours when n p is a whole number.
.grz.quantile <- function(x, p)
{
	n <- length(x)
	b <- if(p <= 0.5) p * n else (1 - p) * n
	k <- floor(b + 1e-05)
	i <- if(p <= 0.5) k + 1 else n - k
	if(abs(b - k) > 1e-05) x[i]
	else if(p <= 0.5) (x[i - 1] + x[i])/2
	else (x[i] + x[i + 1])/2
}
# The statistics of one group, its missing values left out.
.grz.box.stats <- function(x, coef)
{
	frame.attr("name.caller") <- T
	x <- as.double(x)
	x <- sort(x[!is.na(x)])
	n <- length(x)
	if(n == 0) return(list(stats = rep(0, 5), conf = c(0, 0), n = 0, out = numeric(0)))
	lh <- .grz.quantile(x, 0.25)
	m <- .grz.quantile(x, 0.5)
	uh <- .grz.quantile(x, 0.75)
	if(coef > 0) {
		h <- coef * (uh - lh)
		lw <- min(x[x >= lh - h])
		uw <- max(x[x <= uh + h])
	}
	else {
		lw <- x[1]
		uw <- x[n]
	}
	d <- ((uh - lh) * 1.25)/(sqrt(max(1, n)) * 1.35) * 1.7
	list(stats = c(lw, lh, m, uh, uw), conf = c(2 * m - (m + d), m + d), n = n, out = x[x < lw | x > uw])
}
pie <- .grz.switch2("pie", quote(.grz.pie(..., style = if(missing(style)) NULL else style)))
.grz.pie <- function(x, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	if(missing(x)) x <- NULL
	invisible(.Internal(pie(x = x, ...), "S_pie"))
}
symbols <- .grz.switch2("symbols", quote(.grz.symbols(...)))
.grz.symbols <- function(x, y, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	xy <- if(missing(y)) .grz.xy(x, NULL, T) else .grz.xy(x, y, F)
	invisible(.Internal(symbols(x = xy$x, y = xy$y, ...), "S_symbols"))
}
stars <- .grz.switch2("stars", quote(.grz.stars(...)))
.grz.stars <- function(x, head = character(0), ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	invisible(.Internal(stars(x = x, head = head, ...), "S_stars"))
}
usa <- .grz.switch2("usa", quote(.grz.usa(...)))
.grz.usa <- function(...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	invisible(.Internal(usa(...), "S_usa"))
}
