# Combining values and making sequences: list and call over S_list
# (indices 1 and 2), c and unlist over S_unlist (1 and 2), the colon
# operator over S_colon and repetition over S_rep; seq and rep are the
# usual forms built on them.

list <- function(...) .Internal(list(...), "S_list", T, 1)
call <- function(NAME, ...) .Internal(call(NAME, ...), "S_list", T, 2)
c <- function(..., recursive = F) .Internal(c(..., recursive), "S_unlist", T, 1)
unlist <- function(x, recursive = T, use.names = T)
	.Internal(unlist(x, recursive, use.names), "S_unlist", T, 2)

":" <- function(from, to) .Internal(from:to, "S_colon", T, 0)
rep.int <- function(x, times) .Internal(rep.int(x, times), "S_rep", T, 0)
# rep calls the routine itself, so that what it cannot repeat is reported
# against the call of rep
rep <- function(x, times = 1, length.out)
{
	if(missing(length.out)) return(.Internal(rep.int(x, times), "S_rep", T, 0))
	if(length(length.out) != 1) stop("\"length.out\" must be a non-negative number")
	switch(.Internal(mode(length.out), "S_extract", T, 5), numeric = , logical = NULL,
		stop("\"length.out\" must be a non-negative number"))
	if(is.na(length.out) || length.out < 0) stop("\"length.out\" must be a non-negative number")
	n <- length(x)
	if(length.out < 1 || n < 1) return(x[0])
	.Internal(rep.int(x, (length.out - 1) %/% n + 1), "S_rep", T, 0)[.Internal(1:length.out, "S_colon", T, 0)]
}
seq <- function(from = 1, to = 1, by, length.out, along)
{
	# from, to and by are numbers (logical or numeric), not NA where they
	# bound the sequence; the counts go to the colon routine directly, so
	# that a sequence too long to make is reported against this call.  The
	# kinds are told by a switch over the routine mode() calls: a call of
	# mode() and a comparison of texts cost more than seq(n) itself.
	if(!missing(along)) {
		length.out <- length(along)
		if(missing(from) && missing(to) && missing(by))
			return(if(length.out > 0) .Internal(1:length.out, "S_colon", T, 0) else integer(0))
	}
	if(missing(to) && missing(by) && missing(length.out)) {
		# seq(n) counts from 1 to n; seq(x) for a longer x runs along it.
		if(length(from) == 1) {
			switch(.Internal(mode(from), "S_extract", T, 5), numeric = , logical = NULL,
				stop("\"from\" must be a number"))
			if(is.na(from)) stop("missing values in \"from\", \"to\" or \"by\"")
			return(.Internal(1:from, "S_colon", T, 0))
		}
		return(if(length(from) > 0) .Internal(1:length(from), "S_colon", T, 0) else from[0])
	}
	if(missing(by) && missing(length.out)) {
		# from:to takes the first of longer ends (with a warning)
		if(length(from) == 0) stop("\"from\" must be a number")
		switch(.Internal(mode(from), "S_extract", T, 5), numeric = , logical = NULL, stop("\"from\" must be a number"))
		if(length(to) == 0) stop("\"to\" must be a number")
		switch(.Internal(mode(to), "S_extract", T, 5), numeric = , logical = NULL, stop("\"to\" must be a number"))
		if(is.na(from[1]) || is.na(to[1])) stop("missing values in \"from\", \"to\" or \"by\"")
		return(.Internal(from:to, "S_colon", T, 0))
	}
	# a step or a length goes with one number at each end
	if(length(from) != 1) stop("\"from\" must be one number")
	switch(.Internal(mode(from), "S_extract", T, 5), numeric = , logical = NULL, stop("\"from\" must be one number"))
	if(length(to) != 1) stop("\"to\" must be one number")
	switch(.Internal(mode(to), "S_extract", T, 5), numeric = , logical = NULL, stop("\"to\" must be one number"))
	if(!missing(by)) {
		if(length(by) != 1) stop("\"by\" must be one number")
		switch(.Internal(mode(by), "S_extract", T, 5), numeric = , logical = NULL, stop("\"by\" must be one number"))
	}
	if(missing(length.out)) {
		if(is.na(from) || is.na(to) || is.na(by))
			stop("missing values in \"from\", \"to\" or \"by\"")
		if(abs(from) == Inf || abs(to) == Inf)
			stop("\"from\" and \"to\" must be finite")
		del <- to - from
		if(del != 0) {
			if(by == 0) stop("invalid \"by\" argument")
			if((del > 0) != (by > 0)) stop("wrong sign in \"by\" argument")
		}
		# from equal to "to", or an infinite step: the start alone
		if(del == 0 || abs(by) == Inf)
			return(from + (0:0) * (if(abs(by) == Inf) 0 else by))
		x <- from + .Internal(0:trunc(del/by + 1e-10), "S_colon", T, 0) * by
		# rounding in the steps must not carry the end past "to"; only the
		# last element can be that close to it
		last <- length(x)
		if((x[last] - to) * by > 0) x[last] <- to
		return(x)
	}
	if(length(length.out) != 1) stop("\"length.out\" must be a non-negative number")
	switch(.Internal(mode(length.out), "S_extract", T, 5), numeric = , logical = NULL,
		stop("\"length.out\" must be a non-negative number"))
	if(is.na(length.out) || length.out < 0) stop("\"length.out\" must be a non-negative number")
	# a fractional length is rounded up, so the sequence still reaches "to"
	length.out <- ceiling(length.out)
	if(length.out < 1) return(from[0])
	if(missing(by)) {
		if(missing(to)) return(from + .Internal(0:(length.out - 1), "S_colon", T, 0))
		if(missing(from)) return(to - .Internal((length.out - 1):0, "S_colon", T, 0))
		if(length.out == 1) return(from)
		by <- (to - from)/(length.out - 1)
		# both ends given: the last element is "to" itself, not the sum of
		# the rounded steps
		x <- from + .Internal(0:(length.out - 1), "S_colon", T, 0) * by
		x[length.out] <- to
		return(x)
	}
	else if(!missing(to) && missing(from))
		return(to - .Internal((length.out - 1):0, "S_colon", T, 0) * by)
	from + .Internal(0:(length.out - 1), "S_colon", T, 0) * by
}
