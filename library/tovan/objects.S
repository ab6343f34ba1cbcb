# Named objects and the databases that hold them: get and exists over
# S_get (0, 1, 2: search, database, frame; 10 to 12 the same for exists),
# assign into a database over S_put and into a frame over S_assign,
# remove and rm over S_remove (0 working data, 1 frame, 2 database),
# attach, detach and search over S_database (0, 1, 3), the object names of
# a database over db_objects (operation index: 100 times the purpose; the
# names come sorted; a pattern keeps the names it matches), and
# find, which asks exists at each search position.
#
# This file is read after the language's own functions: its assign, which
# also takes where, replaces the frame-only one defined there.  Values that
# only report (attach, detach, rm) are not printed at the prompt.

get <- function(name, where, frame, mode = "any", inherits = F, immediate = F, meta = 0)
	if(!missing(where)) .Internal(get(name, mode, where, meta), "S_get", T, 1) else
	if(!missing(frame)) .Internal(get(name, mode, frame, meta), "S_get", T, 2) else
	.Internal(get(name, mode, inherits, meta), "S_get", T, 0)

exists <- function(name, where, frame, mode = "any", inherits = F, meta = 0)
	if(!missing(where)) .Internal(exists(name, mode, where, meta), "S_get", T, 11) else
	if(!missing(frame)) .Internal(exists(name, mode, frame, meta), "S_get", T, 12) else
	.Internal(exists(name, mode, inherits, meta), "S_get", T, 10)

assign <- function(x, value, frame, where, immediate = F, meta = 0)
	invisible(if(!missing(where)) .Internal(assign(x, value, where, meta), "S_put", T, 0) else
	if(!missing(frame)) .Internal(assign(x, value, frame), "S_assign", T, 0) else
	.Internal(assign(x, value), "S_assign", T, 0))

remove <- function(list, where, frame, meta = 0)
	if(!missing(frame)) .Internal(remove(list, frame, meta), "S_remove", T, 1) else
	if(!missing(where)) .Internal(remove(list, where, meta), "S_remove", T, 2) else
	.Internal(remove(list, meta), "S_remove", T, 0)

rm <- function(..., list = NULL, frame, where)
{
	args <- substitute(c(...))
	names <- list
	if(length(args) > 1) for(i in 2:length(args)) {
		a <- args[[i]]
		names <- c(names, if(mode(a) == "character") a else deparse(a))
	}
	if(length(names) > 0) {
		if(!missing(frame)) remove(names, frame = frame) else
		if(!missing(where)) remove(names, where = where) else
		remove(names)
	}
	assign(".Auto.print", F, frame = 1)
	NULL
}

attach <- function(what, pos = 2, name = "", purpose = 0)
{
	# a data-only database stays off the search list: no position unless given
	if(missing(pos) && !is.na(match(purpose, c(4, 7)))) pos <- length(search()) + 1
	value <- .Internal(attach(what, pos, name, purpose), "S_database", T, 0)
	assign(".Auto.print", F, frame = 1)
	value
}

detach <- function(what = 2)
{
	value <- .Internal(detach(what), "S_database", T, 1)
	assign(".Auto.print", F, frame = 1)
	value
}

search <- function(meta = 0) .Internal(search(meta), "S_database", T, 3)

objects <- function(where = 1, meta = 0, pattern)
{
	value <- .Internal(objects(where), "db_objects", T, 100 * meta)
	# only the names the regular expression matches, still sorted
	if(missing(pattern) || length(value) == 0) value
	else grep(pattern, value, value = T)
}
ls <- objects

find <- function(what, mode = "any", numeric = F)
{
	if(!is.character(what) || length(what) != 1 || is.na(what) || what == "") stop("what must be the name of an object")
	if(!is.character(mode) || length(mode) != 1 || is.na(mode)) stop("mode must be the name of a mode")
	places <- search()
	found <- NULL
	for(i in 1:length(places))
		if(exists(what, where = i, mode = mode)) found <- c(found, i)
	if(numeric) found else places[found]
}
