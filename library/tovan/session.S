# The session: options, printing of values at the prompt, quitting.

# options() gives every option, options("name", ...) the named ones; a call
# that sets options gives back, unshown, the values it replaced, which
# options(value) puts back.
options <- function(...) .Internal(options(...), "S_options", T, 0)
options(prompt = "> ", continue = "+ ", width = 80, length = 48, digits = 7,
	echo = F, check = F, check.arg.modes = T, warn = 0, expressions = 256, keep = "function",
	object.size = 5e+09, audit.size = 500000, error = NULL, show = T)

invisible <- function(x = NULL) .Internal(invisible(x), "S_invisible", T, 0)
# An object of a class with slots prints its class and then each slot under
# its name, a blank line between slots; a "string" object prints as its
# strings.  Given digits, the numbers print with that many significant
# digits (option "digits" for the time of the print).
print.default <- function(x, quote = T, digits = NULL)
{
	switch(.Internal(mode(quote), "S_extract", T, 5), logical = , numeric = NULL, stop("quote must be TRUE or FALSE"))
	if(length(quote) != 1 || is.na(quote)) stop("quote must be TRUE or FALSE")
	if(!is.null(digits)) {
		if(length(digits) != 1 || mode(digits) != "numeric" || is.na(digits)) stop("digits must be one number")
		old <- options(digits = digits)
		on.exit(options(old))
	}
	cl <- class(x)
	slots <- if(length(cl) == 1 && cl != "string") .Call("get_slot_names", cl) else character()
	if(length(slots) == 0)
		return(invisible(.Internal(print.default(x, quote), "S_print_default", T, 0)))
	cat("An object of class \"", cl, "\"\n", sep = "")
	for(i in seq(along = slots)) {
		if(i > 1) cat("\n")
		cat("Slot \"", slots[i], "\":\n", sep = "")
		print(slot(x, slots[i]), quote = quote)
	}
	invisible(x)
}
print <- function(x, ...) UseMethod("print")
show <- function(object) print(object)
# format(x): the elements as texts of one width, in the notation print
# gives them (digits as for print), keeping names, dim and dimnames.
format <- function(x, ...) UseMethod("format")
format.default <- function(x, digits = NULL)
{
	if(!is.null(digits)) {
		if(length(digits) != 1 || mode(digits) != "numeric" || is.na(digits)) stop("digits must be one number")
		old <- options(digits = digits)
		on.exit(options(old))
	}
	r <- .Internal(format(x), "S_format_default", T, 0)
	if(!is.null(dim(x))) {
		dim(r) <- dim(x)
		if(!is.null(dimnames(x))) dimnames(r) <- dimnames(x)
	}
	else if(!is.null(names(x))) names(r) <- names(x)
	r
}
format.factor <- function(x, ...)
{
	codes <- unclass(x)
	if(!is.numeric(codes)) {
		m <- mode(codes)
		if(m != "character" && m != "logical" && m != "complex" && m != "NULL") stop("x must be a factor")
		attr(codes, "levels") <- NULL
		attr(codes, "contrasts") <- NULL
		return(format(codes, ...))
	}
	y <- levels(x)[codes]
	y[is.na(codes)] <- "NA"
	format(y, ...)
}

q <- function(status)
	if(missing(status)) .Internal(q(), "S_dummy", T, 33) else .Internal(q(status), "S_dummy", T, 33)
quit <- q

# Data dumps: objects of a database written as text and read back.
data.dump <- function(objects, file = "dumpdata", where = 1, meta = 0, old.style = F, test = NULL)
	invisible(.Internal(data.dump(file, objects, where, meta, old.style, F, test), "data_dump", T, 0))
data.restore <- function(file, print = F, where = 1)
	invisible(.Internal(data.restore(file, print, where), "data_restore", T, 0))
data.put <- function(object, file = "") invisible(.Call("s_data_put", object, file))
data.get <- function(file, eof.ok = F, default = NULL) .Call("s_data_get", file, eof.ok, default)

# Monitors: functions called by the event loop once a waiting time (in
# seconds) has passed; a running monitor repeats by setting itself again.
set.monitor <- function(time, fun, drop = NULL) .Call("s_set_monitor", time, fun, drop)
reset.monitor <- function(time = NULL) invisible(.Call("s_reset_monitor", time))
drop.monitor <- function(id = 0) .Call("s_drop_monitor", id)
sub.event.monitor <- function(value = NA) .Call("s_sub_event_monitor", value)
sleep <- function(time) invisible(.Call("s_c_sleep", time))
