# The pipeline engine bridge (libdqkeval): handles on pipeline kit objects
# and the data-frame helpers its S-transform node calls.
#
# A handle holds the tag under which the bridge registered a kit object,
# the kit classes of the object and a validation text.

setClass("dqkHandle", representation(dqk.validation = "character", dqk.tag = "integer",
	dqk.obj.class = "character"))

# Creates a kit object with its factory and returns a handle on it.
dqk.create <- function(class, classes = c(class, "DQKObj"))
{
	addr <- .C(paste("dqk_s_create_", class, sep = ""), double(1))[[1]]
	tag <- .Call("dqk_s_make_new_obj_tag", addr, classes)
	v <- .Call("dqk_s_get_validation_string")
	new("dqkHandle", dqk.validation = if(is.character(v)) v else "", dqk.tag = tag, dqk.obj.class = classes)
}
dqk.set <- function(h, name, value = NULL, value2 = NULL, value3 = NULL) invisible(
	.Call("dqk_s_set_tovan_property", h, name, value, value2, value3))
dqk.get <- function(h, name, value = NULL, value2 = NULL, value3 = NULL)
	.Call("dqk_s_get_tovan_property", h, name, value, value2, value3)
dqk.valid <- function(h) .Call("dqk_s_is_obj_valid", h)
dqk.destroy.proc <- function(h) invisible(.Call("dqk_s_destroy_proc", h))
dqk.destroy.buf <- function(h) invisible(.Call("dqk_s_destroy_buf", h))
dqk.destroy.pipeline <- function(h, deep = F) invisible(.Call("dqk_s_destroy_pipeline", h, deep))

# The transform node makes and takes apart the usual data frames itself;
# these two helpers are its way for the others (time-date columns, and
# returned columns of other kinds).
#
# A data frame from the parts of a chunk: parts[[1]] the columns (numbers,
# texts, factor codes, lists of day and millisecond integers), [[2]] their
# kinds, [[3]] the level names of factor columns, [[4]] the column names,
# [[5]] the number of rows.  No row names are set.  Only the factor and
# time-date columns are visited; the others stay as they came.
.dqk.frame <- function(parts)
{
	cols <- parts[[1]]
	kinds <- parts[[2]]
	for(i in seq(along = kinds)[kinds == "factor" | kinds == "timeDate"]) {
		if(kinds[i] == "factor") {
			x <- cols[[i]]
			attr(x, "levels") <- parts[[3]][[i]]
			oldClass(x) <- "factor"
			cols[[i]] <- x
		}
		else if(kinds[i] == "timeDate")
			cols[[i]] <- new("timeDate", .Data = cols[[i]])
	}
	names(cols) <- parts[[4]]
	oldClass(cols) <- "data.frame"
	cols
}

# The parts of a returned value, as the bridge writes them: the column
# names, kinds, plain values and factor levels, and the number of rows;
# NULL for a value that is not a list.
.dqk.split <- function(x)
{
	if(!is.list(x)) return(NULL)
	n <- length(x)
	kinds <- character(n)
	vals <- vector("list", n)
	lev <- vector("list", n)
	nr <- 0
	for(i in seq(length = n)) {
		v <- x[[i]]
		if(inherits(v, "factor")) {
			kinds[i] <- "factor"
			lev[[i]] <- as.character(levels(v))
			vals[[i]] <- as.integer(unclass(v))
		}
		else if(is.character(v)) {
			kinds[i] <- "string"
			vals[[i]] <- v
		}
		else if(is(v, "timeDate")) {
			kinds[i] <- "timeDate"
			vals[[i]] <- list(as.integer(v@.Data[[1]]), as.integer(v@.Data[[2]]))
		}
		else if(is.complex(v)) {
			kinds[i] <- "complex"
			vals[[i]] <- Re(v)
		}
		else {
			kinds[i] <- "double"
			# a 64-bit integer beyond 2^53 has no double of its own
			if(is.integer(v) && any(abs(v[!is.na(v)]) > as.integer(2^53)))
				warning(paste("column ", names(x)[i],
					": integers beyond 2^53 are passed as the nearest doubles", sep = ""))
			vals[[i]] <- as.double(v)
		}
		if(i == 1) nr <- if(kinds[i] == "timeDate") length(vals[[i]][[1]]) else length(vals[[i]])
	}
	rn <- attr(x, "row.names")
	if(!is.null(rn)) nr <- length(rn)
	nm <- names(x)
	if(is.null(nm)) nm <- character(n)
	list(nm, kinds, vals, lev, as.double(nr))
}

# The address of an S object for the convert-data-frame node: a data frame
# to feed a pipeline (taken apart into the parts above), or a list of
# vectors for the node to fill (character vectors for factor and string
# columns, numeric vectors, lists of two integer vectors for time-dates).
# The bridge works on its own copy; dqk.data.value gives it back.
dqk.data.address <- function(x)
{
	if(inherits(x, "data.frame")) x <- .dqk.split(x)
	.Call("dqk_s_data_address", x)
}
dqk.data.value <- function(address) .Call("dqk_s_data_value", address)

# A returned value of the list protocols as a list (a data frame or any
# other value that is not a list becomes the first output of a flexible
# function).
.dqk.result <- function(v, flexible)
{
	if(is.null(v)) return(NULL)
	if(flexible && (inherits(v, "data.frame") || !is.list(v))) return(list(out1 = v))
	if(!is.list(v)) v <- as.list(v)
	oldClass(v) <- NULL
	v
}

# Rows and columns of a data frame (the partial outputs of a transform
# node take their later chunks this way).
"[.data.frame" <- function(x, i, j, drop = F)
{
	rn <- attr(x, "row.names")
	cols <- unclass(x)
	attr(cols, "row.names") <- NULL
	if(!missing(j)) cols <- cols[j]
	if(!missing(i)) {
		for(k in seq(along = cols)) {
			v <- cols[[k]]
			if(is(v, "timeDate")) {
				d <- v@.Data
				v@.Data <- list(d[[1]][i], d[[2]][i])
				cols[[k]] <- v
			}
			else cols[[k]] <- v[i]
		}
		rn <- rn[i]
	}
	attr(cols, "row.names") <- rn
	oldClass(cols) <- "data.frame"
	cols
}

# A transform's value for a Java array of the kind ("numeric", "logical",
# "character" or "timeDate"): list(values) or, for a time-date,
# list(days, milliseconds); NULL when the value is not of the kind.
.dqk.value.parts <- function(v, kind)
{
	if(kind == "timeDate") {
		if(!is(v, "timeDate")) return(NULL)
		return(list(as.integer(v@.Data[[1]]), as.integer(v@.Data[[2]])))
	}
	if(kind == "numeric" && is.numeric(v) && !is.factor(v)) return(list(as.double(v)))
	if(kind == "logical" && is.logical(v)) return(list(v))
	if(kind == "character" && is.character(v)) return(list(v))
	NULL
}
