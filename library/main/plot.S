# Traditional plotting: each function hands its arguments to the compiled
# routine named "z" and the first five letters of the routine's name; the
# routine matches them by name, abbreviation and position, sets in-line
# graphical parameters for the duration of the call, and may chain to
# another routine (plot and matplot end by drawing the axes and titles).
plot <- function(...)
{
	if(!.Internal(range.clear(...), "S_plot_range_clear") && length(problem <- .single.range(list(...))))
		stop(problem)
	.S(plot(...), "plot")
}

# The plotting routines work in single precision: numbers they are given
# (the x and y data, by position or name, and the limits) must lie within its
# range.  Infinite data are left out as missing ones are; infinite limits,
# numbers beyond 3.4e38 in magnitude, data that would all be 0 below 1.2e-38
# and data or limits spanning more than the range are refused: the result is
# the message, or NULL when the numbers fit.
.single.range <- function(args)
{
	big <- 3.4028234663852886e+38
	small <- 1.1754943508222875e-38
	nm <- names(args)
	if(is.null(nm))
		nm <- rep("", length(args))
	pos <- 0
	for(i in seq(along = args)) {
		what <- nm[i]
		if(what == "") {
			pos <- pos + 1
			what <- if(pos == 1) "x" else if(pos == 2) "y" else ""
		}
		if(what != "x" && what != "y" && what != "xlim" && what != "ylim")
			next
		v <- args[[i]]
		if(!is.numeric(v) || is.list(v) || length(v) == 0)
			next
		v <- as.vector(v)
		limits <- what == "xlim" || what == "ylim"
		label <- if(limits) what else paste(what, "values")
		v <- v[!is.na(v)]
		if(limits && any(abs(v) == Inf))
			return(paste(what, "must be finite"))
		v <- v[abs(v) != Inf]
		if(length(v) == 0)
			next
		if(max(abs(v)) > big)
			return(paste(label, "outside the single-precision range of the plotting layer (magnitudes to 3.4e38)"))
		if(any(v != 0) && max(abs(v)) < small)
			return(paste(label, "too small for the single precision of the plotting layer (magnitudes from 1.2e-38)"))
		if(max(v) - min(v) > big)
			return(paste(label, if(limits) "spans" else "span", "more than the single-precision range of the plotting layer (3.4e38)"))
	}
	NULL
}
# par: parameter names alone (no values) ask for their values, as query
# does, so par("usr") reads what par(usr = ...) sets; anything else sets.
par <- function(...)
{
	a <- list(...)
	if(length(a) && is.null(names(a))) {
		ask <- T
		for(v in a) if(!is.character(v)) ask <- F
		if(ask) return(query(...))
	}
	.S(par(...), "par")
}
axes <- function(...) .S(axes(...), "axes")
title <- function(...) .S(title(...), "title")
axis <- function(...) .S(axis(...), "axis")
lines <- function(...)
{
	if(!.Internal(range.clear(...), "S_plot_range_clear") && length(problem <- .single.range(list(...))))
		stop(problem)
	.S(lines(...), "lines")
}
points <- function(...)
{
	if(!.Internal(range.clear(...), "S_plot_range_clear") && length(problem <- .single.range(list(...))))
		stop(problem)
	.S(points(...), "lines")
}
matplot <- function(...)
{
	if(!.Internal(range.clear(...), "S_plot_range_clear") && length(problem <- .single.range(list(...))))
		stop(problem)
	.S(matplot(...), "matplot")
}
matlines <- function(...)
{
	if(!.Internal(range.clear(...), "S_plot_range_clear") && length(problem <- .single.range(list(...))))
		stop(problem)
	.S(matlines(...), "matplot")
}
matpoints <- function(...)
{
	if(!.Internal(range.clear(...), "S_plot_range_clear") && length(problem <- .single.range(list(...))))
		stop(problem)
	.S(matpoints(...), "matplot")
}
mtext <- function(...) .S(mtext(...), "mtext")
text <- function(...) .S(text(...), "text")
legend <- function(...) .S(legend(...), "legend")
polygon <- function(...) .S(polygon(...), "polygon")
segments <- function(...) .S(segments(...), "segments")
arrows <- function(...) .S(arrows(...), "segments")
rdpen <- function(...) .S(rdpen(...), "rdpen")
query <- function(...) .S(query(...), "query")

# A two-way fit gives its residuals as "residuals"; the plot reads "resid".
plotfit <- function(fit, ...)
{
	if(missing(fit)) return(.S(plotfit(...), "plotfit"))
	if(is.list(fit) && !any(names(fit) == "resid") && any(names(fit) == "residuals"))
		fit[["resid"]] <- fit[["residuals"]]
	.S(plotfit(fit, ...), "plotfit")
}
