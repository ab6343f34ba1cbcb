# The graphics library: par, plot, points, lines, axis, axes, title, text,
# mtext, query and locator drawn in true colour by libgrz, and its colour
# model (palette, rgb, hsv, hsl, lab, colors).  Each plotting function uses
# the traditional routines while the legacy-graphics setting is on; it is
# off at the start of a session, and use.legacy.graphics(T), with no device
# open, turns the traditional routines on.  The traditional functions are kept whole:
# each gets a first branch that goes to the library while it is on.
# The library's functions behind them (.grz.plot, .grz.pie...) set the
# frame attribute name.caller: their errors and warnings name the call the
# user typed, pie(c(NA, 1)), rather than the library function with ..1 for
# its arguments.
use.legacy.graphics <- function(flag = NULL)
	invisible(.Internal(use.legacy.graphics(flag), "S_internal_use_legacy_graphics"))
.grz.switch <- function(f, new)
{
	f[[length(f)]] <- substitute(if(.grz.on()) NEW else OLD, list(NEW = new, OLD = f[[length(f)]]))
	f
}
.grz.on <- function() !.Internal(use.legacy.graphics(NULL), "S_internal_use_legacy_graphics")
# The colour-name table goes into the library at its first use, and the
# current device's palette before every drawing (below).  Both are checked
# in compiled code and a look at the session frame, as this runs before
# every drawing call.
.grz.ready <- function()
{
	frame.attr("name.caller") <- T
	# installs the table when the library holds another; gives dev.cur()
	d <- .Internal(graph.ready(.grz.colour.table), "S_graph_ready")
	# exists() and get() in the session frame, without their closures
	if(!.Internal(exists(".grz.palette.device", "any", 0, 0), "S_get", T, 12) ||
		.Internal(get(".grz.palette.device", "any", 0, 0), "S_get", T, 2) != d) {
		.Internal(palette(.grz.device.palette(d)), "S_graph_palette")
		assign(".grz.palette.device", d, frame = 0)
	}
	invisible(T)
}

# Colour numbers.  A colour number k is the k-th colour of the current
# device's own colour table, in the library as in the traditional routines:
# the drawing palette the library resolves numbers against is that table.
# Each device opener records its table (.grz.device.colors, colour strings
# in the order of the device's colour numbers); the palette of the current
# device goes into the library before anything is drawn, palette(value)
# changes the current device's, and a device that records no table (or the
# null device) has the standard colours, those of the PostScript and PDF
# tables.  The palettes live in the session frame, one per device number.
.grz.standard.colors <- c("#000000", "#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#00FFFF")
.grz.device.palette <- function(d)
{
	p <- if(exists(".grz.palettes", frame = 0)) get(".grz.palettes", frame = 0)[[as.character(d)]]
	if(length(p)) p else .grz.standard.colors
}
.grz.set.device.palette <- function(colors, d = dev.cur())
{
	p <- if(exists(".grz.palettes", frame = 0)) get(".grz.palettes", frame = 0) else list()
	p[[as.character(d)]] <- colors
	assign(".grz.palettes", p, frame = 0)
	assign(".grz.palette.device", 0, frame = 0)
	invisible(colors)
}
# The colour strings of a device's table: a matrix of red, green and blue
# columns or a vector of grey levels, on a scale of 0 to `top`; `map`, when
# given, picks the rows in the order of the colour numbers.
.grz.device.colors <- function(colors, top = 1, map = NULL)
{
	v <- as.double(colors)/top
	v[is.na(v)] <- 0
	v[v < 0] <- 0
	v[v > 1] <- 1
	if(length(dim(colors)) == 2)
		s <- rgb(v[1:nrow(colors)], v[nrow(colors) + 1:nrow(colors)], v[2 * nrow(colors) + 1:nrow(colors)])
	else s <- rgb(v, v, v)
	.grz.set.device.palette(if(length(map)) s[map] else s)
}
# A closed device's table goes with it.
.grz.forget.device <- function(d)
{
	if(exists(".grz.palettes", frame = 0)) {
		p <- get(".grz.palettes", frame = 0)
		p[[as.character(d)]] <- NULL
		assign(".grz.palettes", p, frame = 0)
	}
	assign(".grz.palette.device", 0, frame = 0)
	invisible()
}
# plot, points and lines refuse numbers beyond single precision in both
# layers alike (.single.range): the library would otherwise turn them into
# infinities and leave them out without a word.
# x and y of a plotting call: y alone is plotted against its index, a list
# with components x and y (or a matrix of two columns) gives both.
.grz.xy <- function(x, y, ymissing)
{
	frame.attr("name.caller") <- T
	if(ymissing) {
		if(is.list(x)) return(list(x = x$x, y = x$y))
		if(length(dim(x)) == 2 && dim(x)[2] == 2) return(list(x = x[, 1], y = x[, 2]))
		return(list(x = seq(along = x), y = x))
	}
	list(x = x, y = y)
}

plot <- .grz.switch(plot, quote({
	if(!.Internal(range.clear(...), "S_plot_range_clear") && length(problem <- .single.range(list(...))))
		stop(problem)
	.grz.plot(...)
}))
.grz.plot <- function(x, y, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	if(missing(x)) stop("plot needs x or y data")
	xy <- if(missing(y)) .grz.xy(x, NULL, T) else .grz.xy(x, y, F)
	invisible(.Internal(plot(x = xy$x, y = xy$y, ...), "S_plot"))
}
points <- .grz.switch(points, quote({
	if(!.Internal(range.clear(...), "S_plot_range_clear") && length(problem <- .single.range(list(...))))
		stop(problem)
	.grz.points(...)
}))
.grz.points <- function(x, y, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	if(missing(x) || missing(y)) {
		xy <- if(missing(y)) .grz.xy(x, NULL, T) else .grz.xy(x, y, F)
		invisible(.Internal(points(x = xy$x, y = xy$y, ...), "S_points"))
	}
	else invisible(.Internal(points(x = x, y = y, ...), "S_points"))
}
lines <- .grz.switch(lines, quote({
	if(!.Internal(range.clear(...), "S_plot_range_clear") && length(problem <- .single.range(list(...))))
		stop(problem)
	.grz.lines(...)
}))
.grz.lines <- function(x, y, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	if(missing(x) || missing(y)) {
		xy <- if(missing(y)) .grz.xy(x, NULL, T) else .grz.xy(x, y, F)
		invisible(.Internal(lines(x = xy$x, y = xy$y, ...), "S_points"))
	}
	else invisible(.Internal(lines(x = x, y = y, ...), "S_points"))
}
axis <- .grz.switch(axis, quote(.grz.axis(...)))
.grz.axis <- function(side, at = NULL, labels = T, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	invisible(.Internal(axis(side = side, at = at, labels = labels, ...), "S_axis"))
}
axes <- .grz.switch(axes, quote({
	.grz.ready()
	invisible(.Internal(axes(...), "S_axes"))
}))
title <- .grz.switch(title, quote(.grz.title(...)))
.grz.title <- function(main = NULL, sub = NULL, xlab = NULL, ylab = NULL, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	invisible(.Internal(title(main = main, sub = sub, xlab = xlab, ylab = ylab, ...), "S_title"))
}
text <- .grz.switch(text, quote(.grz.text(...)))
.grz.text <- function(x, y, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	if(missing(x) || missing(y)) {
		xy <- if(missing(y)) .grz.xy(x, NULL, T) else .grz.xy(x, y, F)
		invisible(.Internal(text(x = xy$x, y = xy$y, ...), "S_text"))
	}
	else invisible(.Internal(text(x = x, y = y, ...), "S_text"))
}
mtext <- .grz.switch(mtext, quote(.grz.mtext(...)))
.grz.mtext <- function(text, side = 3, line = 0, outer = F, at = NULL, ...)
{
	frame.attr("name.caller") <- T
	.grz.ready()
	invisible(.Internal(mtext(text = text, side = side, line = line, outer = outer, at = at, ...), "S_mtext"))
}
# query and par take the library's body itself, so a message names the
# function the user called, with the arguments as typed.
.grz.query <- function(...)
{
	.grz.ready()
	.Internal(query(...), "S_query")
}
query <- .grz.switch(query, .grz.query[[length(.grz.query)]])
rdpen <- .grz.switch(rdpen, quote(.Internal(rdpen(...), "S_rdpen")))
locator <- function(n = 500, type = "n", ...)
{
	if(!.grz.on()) return(.S(rdpen(n = n, type = type, ...), "rdpen"))
	.grz.ready()
	p <- .Internal(rdpen(n = n, type = type, ...), "S_rdpen")
	if(length(p) == 0) NULL else p
}

# par(): no argument gives every parameter; names give their values (one
# value alone when one name is asked); tagged values (or a list of them)
# set the parameters and give back the previous values invisibly.
.grz.par <- function(...)
{
	.grz.ready()
	a <- list(...)
	if(length(a) == 0) return(.Internal(par(), "S_query"))
	if(length(a) == 1 && is.null(names(a))) {
		if(is.character(a[[1]])) {
			v <- .Internal(par(a[[1]]), "S_query")
			return(if(length(v) == 1) v[[1]] else v)
		}
	}
	# lists among the arguments give their parameters in their place; any
	# other value without a name is refused, as the traditional par does
	tags <- names(a)
	if(is.null(tags)) tags <- rep("", length(a))
	if(any(tags == "")) {
		v <- list()
		for(i in seq(along = a)) {
			if(tags[i] != "") v <- c(v, a[i])
			else if(is.list(a[[i]])) {
				e <- a[[i]]
				if(length(e) && (is.null(names(e)) || any(names(e) == ""))) stop("too many arguments")
				v <- c(v, e)
			}
			else if(!is.null(a[[i]])) stop("too many arguments")
		}
		a <- v
		tags <- names(a)
		if(is.null(tags)) tags <- character(0)
	}
	# every name must be a parameter: a name the library does not hold
	# (a slip such as foo or colr) is refused before anything is set, in
	# the words of the traditional par
	all <- names(.Internal(par(), "S_query"))
	unknown <- tags[tags != "" & match(tags, c(all, .grz.par.setters), 0) == 0]
	if(length(unknown)) stop(paste("Invalid argument name:", unknown[1]))
	known <- tags[match(tags, all, 0) > 0]
	old <- if(length(known)) .Internal(par(c(known)), "S_query") else list()
	.Internal(par(a[seq(along = a)]), "S_par")
	invisible(old)
}
par <- .grz.switch(par, .grz.par[[length(.grz.par)]])
# parameters par sets that a query does not give back
.grz.par.setters <- c("blk", "use.global.palette", "single.col.par.mode", "col.mode")

# The colour model.
colors <- function() { .grz.ready(); .Internal(colors(), "S_graph_colors") }
palette <- function(value)
{
	.grz.ready()
	if(missing(value)) return(.Internal(palette(character(0)), "S_graph_palette"))
	# a colour of any other mode (a list, a complex number) would become black
	if(!is.character(value) && !is.numeric(value) && !is.logical(value))
		stop("palette colours must be names, colour strings or colour numbers")
	old <- .Internal(palette(value), "S_graph_palette")
	# the current device keeps the new palette
	.grz.set.device.palette(.Internal(palette(character(0)), "S_graph_palette"))
	assign(".grz.palette.device", dev.cur(), frame = 0)
	invisible(old)
}
image.palette <- function(value)
{
	if(missing(value)) value <- character(0)
	.Internal(image.palette(as.character(value)), "S_graph_image_palette")
}
col2rgb.string <- function(col)
{
	.grz.ready()
	.C("S_name2rgb", as.character(col), length(col), out = character(length(col)))$out
}
# The components of a colour-space call, each recycled to the longest: all
# numbers (or logical values), none missing or infinite, and none empty
# beside others that have values (the colours would be left without one).
# The problem found, naming the arguments, or nothing.
.grz.colour.problem <- function(values, what)
{
	# the common case at once, the message only for a problem (a function
	# among the values has nothing to unlist)
	fun <- F
	for(x in values) if(is.function(x)) fun <- T
	v <- if(fun) "" else unlist(values)
	if((is.numeric(v) || is.logical(v)) && !any(is.na(v)) && !any(abs(v) == Inf)) {
		m <- length(v)
		for(x in values) m <- if(is.list(x)) -1 else min(m, length(x))
		if(m > 0 || (m == 0 && length(v) == 0)) return(character(0))
	}
	n <- 0
	for(x in values) n <- max(n, length(x))
	k <- length(what)
	what <- if(k > 1) paste(paste(what[-k], collapse = ", "), "and", what[k]) else what
	for(v in values) {
		if(n > 0 && length(v) == 0) return(paste(what, "must each have at least one value"))
		if(length(v) && !is.numeric(v) && !is.logical(v)) return(paste(what, "must be numbers"))
		if(any(is.na(v))) return(paste(what, "must not be missing (NA)"))
		if(any(abs(v) == Inf)) return(paste(what, "must not be infinite"))
	}
	character(0)
}
# Colour strings are written a whole vector at a time: each component in 0
# to 1 becomes 0 to 255 (255 c + 0.5 truncated, clamped) and two upper-case
# hexadecimal digits, as the library's one-colour routines write them.
.grz.hex.pairs <- paste(rep(c(0:9, "A", "B", "C", "D", "E", "F"), rep(16, 16)), rep(c(0:9, "A", "B", "C",
	"D", "E", "F"), 16), sep = "")
.grz.hex.digits <- function(k)
{
	k[is.na(k) | k < 0] <- 0
	k[k > 255] <- 255
	.grz.hex.pairs[k + 1]
}
# Red, green and blue (and alpha, when given: then always eight digits),
# recycled to the longest.
rgb <- function(red, green, blue, alpha)
{
	if(missing(alpha)) alpha <- NULL
	if(length(p <- .grz.colour.problem(if(is.null(alpha)) list(red, green, blue) else list(red, green, blue,
		alpha), c("red", "green", "blue", if(!is.null(alpha)) "alpha"))))
		stop(p)
	n <- max(length(red), length(green), length(blue), length(alpha))
	if(n == 0) return(character(0))
	# one colour goes straight to the library's routine (the same string)
	if(n == 1) return(.C("S_rgb", out = "", 3 + length(alpha), as.double(c(red, green, blue, alpha)))$out)
	d <- .grz.hex.digits(trunc(255 * as.double(c(rep(red, length = n), rep(green, length = n), rep(blue,
		length = n), if(length(alpha)) rep(alpha, length = n))) + 0.5))
	if(length(alpha)) paste("#", d[1:n], d[n + 1:n], d[2 * n + 1:n], d[3 * n + 1:n], sep = "")
	else paste("#", d[1:n], d[n + 1:n], d[2 * n + 1:n], sep = "")
}
.grz.space <- function(routine, a, b, c, gamma, alpha)
{
	n <- max(length(a), length(b), length(c), length(gamma), length(alpha))
	.C(routine, as.double(rep(a, length = n)), as.double(rep(b, length = n)), as.double(rep(c, length = n)),
		as.double(rep(gamma, length = n)), as.double(rep(alpha, length = n)), n, out = character(n))$out
}
# An argument of no values beside others of some would leave the colours
# without their value: refused, as rgb2hsv does.
hsv <- function(h = 1, s = 1, v = 1, gamma = 1, alpha = 1)
{
	if(length(p <- .grz.colour.problem(list(h, s, v, gamma, alpha), c("h", "s", "v", "gamma", "alpha"))))
		stop(p)
	.grz.space("S_hsv", h, s, v, gamma, alpha)
}
hsl <- function(h = 1, s = 1, l = 0.5, gamma = 1, alpha = 1)
{
	if(length(p <- .grz.colour.problem(list(h, s, l, gamma, alpha), c("h", "s", "l", "gamma", "alpha"))))
		stop(p)
	.grz.space("S_hsl", h, s, l, gamma, alpha)
}
# CIE L*, a*, b* (D65 white) to sRGB, a whole vector at a time: the CIE
# 1976 inverse, the IEC 61966-2-1 matrix and transfer curve, each
# component times 255 truncated (not rounded) and clamped.
lab <- function(L, a, b, alpha)
{
	if(length(p <- .grz.colour.problem(if(missing(alpha)) list(L, a, b) else list(L, a, b, alpha),
		c("L", "a", "b", if(!missing(alpha)) "alpha"))))
		stop(p)
	n <- max(length(L), length(a), length(b), if(!missing(alpha)) length(alpha))
	if(n == 0) return(character(0))
	# one colour goes straight to the library's routine (the same string)
	if(n == 1) return(.C("S_hcl", out = "", if(missing(alpha)) 3 else 4, as.double(c(L, a, b, if(!missing(alpha))
		alpha)))$out)
	fy <- (as.double(rep(L, length = n)) + 16)/116
	f <- c(fy + as.double(rep(a, length = n))/500, fy, fy - as.double(rep(b, length = n))/200)
	f3 <- f * f * f
	small <- is.na(f3) | f3 <= 0.008856
	f3[small] <- (f[small] - 16/116)/7.787
	x <- (f3[1:n] * 95.047)/100
	y <- (f3[n + 1:n] * 100)/100
	z <- (f3[2 * n + 1:n] * 108.883)/100
	lin <- c(3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z, 0.0557 * x - 0.204 *
		y + 1.057 * z)
	curve <- !is.na(lin) & lin > 0.0031308
	t <- 12.92 * lin
	t[curve] <- 1.055 * lin[curve]^(1/2.4) - 0.055
	d <- .grz.hex.digits(trunc(t * 255))
	if(missing(alpha)) paste("#", d[1:n], d[n + 1:n], d[2 * n + 1:n], sep = "")
	else paste("#", d[1:n], d[n + 1:n], d[2 * n + 1:n], .grz.hex.digits(trunc(255 * as.double(rep(alpha,
		length = n)) + 0.5)), sep = "")
}
# Red, green and blue (numbers from 0 to 1, recycled to the longest) to
# hue, saturation and value or lightness, one row per colour.
rgb2hsv <- function(red, green, blue)
{
	if(length(p <- .grz.colour.problem(list(red, green, blue), c("red", "green", "blue"))))
		stop(p)
	if(!is.numeric(red) || !is.numeric(green) || !is.numeric(blue)) stop("red, green and blue must be numbers")
	n <- max(length(red), length(green), length(blue))
	if(any(c(red, green, blue) < 0 | c(red, green, blue) > 1)) stop("red, green and blue must be between 0 and 1")
	z <- .C("S_rgb2hsv", as.double(rep(red, length = n)), as.double(rep(green, length = n)),
		as.double(rep(blue, length = n)), as.integer(n), h = double(n), s = double(n), v = double(n))
	cbind(h = z$h, s = z$s, v = z$v)
}
rgb2hsl <- function(red, green, blue)
{
	if(length(p <- .grz.colour.problem(list(red, green, blue), c("red", "green", "blue"))))
		stop(p)
	if(!is.numeric(red) || !is.numeric(green) || !is.numeric(blue)) stop("red, green and blue must be numbers")
	n <- max(length(red), length(green), length(blue))
	if(any(c(red, green, blue) < 0 | c(red, green, blue) > 1)) stop("red, green and blue must be between 0 and 1")
	z <- .C("S_rgb2hsl", as.double(rep(red, length = n)), as.double(rep(green, length = n)),
		as.double(rep(blue, length = n)), as.integer(n), h = double(n), s = double(n), l = double(n))
	cbind(h = z$h, s = z$s, l = z$l)
}
