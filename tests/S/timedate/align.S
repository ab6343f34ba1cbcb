# Alignment of series to new positions: the eight cases of the rules as
# one table for numbers and the same table for time-dates (positions in
# days), a descending new vector, and the messages of bad arguments.
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/setup.Sin", sep = ""))) eval(e)
cases <- list(
	list(c(1, 2, 3), 2.4, c("NA", "NA"), 0.5),
	list(c(1, 2, 3), 2.5, c("NA", "NA"), 0.5),
	list(c(1, 3), 2, c("nearest", "NA"), 0),
	list(c(1, 3), 2, c("interp", "NA"), 0),
	list(c(1, 3), c(0, 4), c("interp", "NA"), 0),
	list(c(1, 3), 0, c("before", "nearest"), 0),
	list(c(3, 2, 1), 2, c("NA", "NA"), 0),
	list(c(1, 3), c(0, 2, 4), c("drop", "NA"), 0))
show.case <- function(r) {
	s <- character(length(r))
	for(i in 1:length(r)) s[i] <- paste(r[[i]], collapse = " ")
	paste(s, collapse = " | ")
}
as.td <- function(v) td(floor(v), round((v - floor(v)) * 86400000))
for(k in 1:length(cases)) {
	a <- cases[[k]]
	n <- .Call("num_align", a[[1]], a[[2]], a[[3]], a[[4]])
	t <- .Call("time_align", as.td(a[[1]]), as.td(a[[2]]), a[[3]], a[[4]])
	print(c(show.case(n), identical(n, t)))
}
# new positions descending, results in the order passed; half-day steps
show.case(.Call("num_align", c(1, 2, 3), c(3.4, 2.6, 0.5), c("after", "nearest"), 0.1))
show.case(.Call("time_align", as.td(c(1, 2, 3)), as.td(c(3.5, 2.5, 0.5)), c("after", "nearest"), 0.1))
.Call("num_align", c(1, 2), 1, "nearest", 0)
.Call("num_align", c(1, 2), 1, c("nearest", "before"), 0)
.Call("num_align", c(1, 2), 1, c("nearest", "NA"), -1)
.Call("num_align", numeric(0), 1, c("nearest", "NA"), 0)
.Call("num_align", c(1, 2), "a", c("nearest", "NA"), 0)
.Call("time_align", 1, as.td(1), c("nearest", "NA"), 0)
.Call("time_align", as.td(1), new("timeDate"), c("nearest", "NA"), 0)
.Call("time_align", as.td(1), as.td(1), c("nearest", "NA"), "a")
.Call("time_align", as.td(1), as.td(1), c("closest", "NA"), 0)
.Call("time_align", td(1, NA), as.td(1), c("nearest", "NA"), 0)
