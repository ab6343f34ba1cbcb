# Traditional plotting: each function hands its arguments to the compiled
# routine named "z" and the first five letters of the routine's name; the
# routine matches them by name, abbreviation and position, sets in-line
# graphical parameters for the duration of the call, and may chain to
# another routine (plot and matplot end by drawing the axes and titles).
plot <- function(...) .S(plot(...), "plot")
par <- function(...) .S(par(...), "par")
axes <- function(...) .S(axes(...), "axes")
title <- function(...) .S(title(...), "title")
axis <- function(...) .S(axis(...), "axis")
lines <- function(...) .S(lines(...), "lines")
points <- function(...) .S(points(...), "lines")
matplot <- function(...) .S(matplot(...), "matplot")
matlines <- function(...) .S(matlines(...), "matplot")
matpoints <- function(...) .S(matpoints(...), "matplot")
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
