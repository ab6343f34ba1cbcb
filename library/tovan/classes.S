# Classes with representations.  setClass writes the class's
# representation as the object "C#<class>" into the meta database of
# `where` (8 elements: slot classes, contains list, virtual, unused,
# prototype, validity, access, slot names) and unsets the class so that the
# engine reads the new definition on its next use.  Slots of the classes a
# class contains follow its own slots; the contains list gives, for a
# superclass with slots, the positions of its slots in the new class, and
# TRUE for one without.  new, slots, is and validity reach the engine by
# .Call and .Internal.

representation <- function(...) list(...)

setClass <- function(Class, representation = list(), prototype, contains = character(),
	validity, access = character(), where = 1, virtual = F)
{
	rep <- representation
	n <- length(rep)
	nms <- names(rep)
	if(is.null(nms)) nms <- character(n)
	slotNames <- character()
	slotClasses <- character()
	supers <- contains
	if(n > 0) for(i in 1:n) {
		if(nms[i] == "") supers <- c(supers, rep[[i]])
		else {
			slotNames <- c(slotNames, nms[i])
			slotClasses <- c(slotClasses, list(rep[[i]]))
		}
	}
	if(any(supers == "VIRTUAL")) {
		virtual <- T
		supers <- supers[supers != "VIRTUAL"]
	}
	if(missing(validity)) validity <- T
	if(!is.character(supers)) supers <- as.character(supers)
	unknown <- .unknownClasses(supers)
	fault <- .classFault(Class, slotNames, supers, validity, slotClasses)
	if(fault != "") stop(fault)
	slotClasses <- as.character(unlist(slotClasses))
	for(s in unknown)
		warning(paste("Class \"", Class, "\" extends a class \"", s,
			"\" that is not defined (use unsetClass(\"", s, "\") when it is)", sep = ""))
	nown <- length(slotNames)
	inherited <- list()
	ns <- length(supers)
	ext <- vector("list", ns)
	if(ns > 0) for(i in 1:ns) {
		def <- .classDef(supers[i])
		sc <- def[[1]]
		if(length(sc) == 0) ext[[i]] <- T
		else {
			sn <- names(sc)
			pos <- match(sn, slotNames)
			new <- is.na(pos)
			if(any(new)) {
				pos[new] <- length(slotNames) + 1:sum(new)
				slotNames <- c(slotNames, sn[new])
				slotClasses <- c(slotClasses, as.character(sc)[new])
				p <- def[[5]]
				for(j in (1:length(sn))[new]) inherited[[sn[j]]] <- p[[j]]
			}
			ext[[i]] <- pos
		}
	}
	names(ext) <- supers
	nslots <- length(slotNames)
	if(nslots > 0) {
		proto <- vector("list", nslots)
		for(i in 1:nslots) {
			v <- if(i > nown) inherited[[slotNames[i]]] else .defaultSlotValue(slotClasses[i])
			if(!is.null(v)) proto[[i]] <- v
		}
		# a prototype without names is the engine's to place (an unnamed
		# list by position; anything else becomes the first slot, with a
		# warning)
		if(!missing(prototype) && is.null(names(prototype))) proto <- prototype
		else if(!missing(prototype)) {
			pn <- names(prototype)
			for(i in 1:length(prototype)) {
				k <- match(pn[i], slotNames)
				if(is.na(k)) stop(paste("\"", pn[i], "\" is not a slot of class \"", Class, "\"", sep = ""))
				proto[[k]] <- prototype[[i]]
			}
		}
		names(slotClasses) <- slotNames
	}
	else if(!missing(prototype)) proto <- prototype
	else {
		proto <- NULL
		for(s in supers) if(!.classDef(s)[[3]]) {
			proto <- .Call("new_object", s)
			break
		}
	}
	if(nslots > 0 && existsClass(Class)) {
		was <- length(getSlots(Class))
		if(was > 0 && was != nslots)
			warning(paste("No. of slots in class \"", Class, "\" changed from ", was, " to ", nslots,
				"; (existing objects may cause problems)", sep = ""))
	}
	where <- .metaWhere(where, T)
	def <- list(slotClasses, ext, virtual, NULL, proto, validity, as.character(access), slotNames)
	assign(paste("C#", Class, sep = ""), def, where = where, meta = 1)
	.classNames(Class, where, T)
	.Call("s_unset_class", Class)
	invisible(Class)
}

# The meta object "Classes" of a database lists the classes it defines, so
# that attaching or detaching it makes the engine read their definitions
# again (a class whose database is gone has none).  Adds or drops a name.
.classNames <- function(Class, where, add)
{
	had <- if(exists("Classes", where = where, meta = 1)) get("Classes", where = where, meta = 1) else character(0)
	now <- if(!add) had[had != Class] else if(any(had == Class)) had else c(had, Class)
	if(length(now) != length(had)) assign("Classes", now, where = where, meta = 1)
	invisible(now)
}

# What a definition cannot be: a class among its own superclasses
# (itself, or one that extends it already), slots named twice, a validity
# method that is not a function of the object.  The text of the first
# fault, or "".
.classFault <- function(Class, slotNames, supers, validity, slotClasses)
{
	if(!.oneName(Class)) return("the name of a class must be one non-empty character string")
	for(i in seq(along = slotClasses)) if(!.oneName(slotClasses[[i]]))
		return(paste("the class of slot \"", slotNames[i], "\" of class \"", Class,
			"\" must be one class name", sep = ""))
	for(s in supers) if(!.oneName(s))
		return(paste("the superclasses of class \"", Class, "\" must be non-empty class names", sep = ""))
	for(s in supers) {
		if(s == Class) return(paste("class \"", Class, "\" cannot extend itself", sep = ""))
		if(any(extends(s) == Class))
			return(paste("class \"", s, "\" extends \"", Class, "\" already: \"", Class,
				"\" cannot also extend it", sep = ""))
	}
	dup <- slotNames[match(slotNames, slotNames) != seq(along = slotNames)]
	if(length(dup) > 0)
		return(paste("slot names used more than once in class \"", Class, "\": \"",
			paste(dup, collapse = "\", \""), "\"", sep = ""))
	if(!(is.logical(validity) && length(validity) == 1 && !is.na(validity) && validity) &&
		!(is.function(validity) && length(validity) >= 2))
		return(paste("the validity method of class \"", Class,
			"\" must be a function of one argument, the object", sep = ""))
	""
}

.oneName <- function(x) is.character(x) && length(x) == 1 && !is.na(x) && x != ""

# The superclasses the session has never heard of (no definition, not one
# of the engine's own classes, not mentioned before): most likely a slip,
# or classes to be defined later.
.unknownClasses <- function(supers)
{
	known <- getClasses()
	u <- character(0)
	for(s in supers) if(!existsClass(s) && !any(known == s)) u <- c(u, s)
	u
}

# The default value of a slot of class cl: a new object of a concrete class,
# NULL for a virtual one.
.defaultSlotValue <- function(cl)
	if(.classDef(cl)[[3]]) NULL else .Call("new_object", cl)

# The meta database of a where argument.  A search position without meta
# data that is no folder (the temporary working data) keeps its class and
# method definitions in the session's meta data (position 0).  A chapter
# without a "__Meta" folder has none to read (NA); definitions written
# there would be lost at the session's end, so writing is refused.
.metaWhere <- function(where, write = F)
{
	if(!is.numeric(where) || where <= 0 || search(meta = 1)[where] != "") return(where)
	if(database.type(where) != "directory") return(0)
	if(write) stop(paste("database ", where, " (\"", database.name(where),
		"\") has no meta data (no \"__Meta\" folder): class and method definitions cannot be kept there",
		sep = ""))
	NA
}

# The class representation as a plain list (slots, contains, virtual, -,
# prototype, validity, access).
.classDef <- function(Class)
{
	def <- .Call("get_class_def", Class)
	class(def) <- NULL
	def
}

new <- function(Class, ...)
{
	if(!.oneName(Class)) stop("the class of a new object must be given as one class name")
	if(isVirtualClass(Class) && existsClass(Class))
		stop(paste("cannot allocate an object of the virtual class \"", Class, "\"", sep = ""))
	value <- .Call("new_object", Class)
	args <- list(...)
	n <- length(args)
	if(n > 0) {
		nms <- names(args)
		if(is.null(nms)) nms <- character(n)
		for(i in 1:n)
			value <- if(nms[i] == "") .Call("do_as_gets", value, class(args[[i]]), T, args[[i]])
				else .Call("S_c_set_slot", value, nms[i], args[[i]])
		value <- .Call("S_c_validObject", value, F)
	}
	value
}

slot <- function(object, name) .Call("do_AT", object, name)
"slot<-" <- function(object, name, check = T, value) .Call("S_c_set_slot", object, name, value)
slotNames <- function(x)
	.Call("get_slot_names", if(mode(x) == "character" && length(x) == 1) x else class(x))
getSlots <- function(x)
{
	# (one value of another kind is read as the text it prints as)
	if(length(x) < 1 || (!is.character(x) && length(x) != 1)) stop("x must be the name of a class")
	.classDef(x)[[1]]
}
is <- function(object, class2)
	if(missing(class2)) .Internal(is(object), "S_is", T, 0) else .Internal(is(object, class2), "S_is", T, 0)
extends <- function(class1, class2, maybe = T)
	if(missing(class2)) .Call("S_c_is", class1, character(), maybe) else .Call("S_c_is", class1, class2, maybe)
getClass <- function(Class) .Call("get_class_def", Class)
existsClass <- function(Class)
	!is.na(.Call("s_find_class", Class)) || exists(paste("C#", Class, sep = ""), where = 0, meta = 1)
isVirtualClass <- function(Class)
{
	if(length(Class) < 1 || (!is.character(Class) && length(Class) != 1))
		stop("Class must be the name of a class")
	.classDef(Class)[[3]]
}
removeClass <- function(Class, where = 1)
{
	name <- paste("C#", Class, sep = "")
	where <- .metaWhere(where, T)
	if(!exists(name, where = where, meta = 1)) {
		warning(paste("no definition of class \"", Class, "\" to remove in that database", sep = ""))
		return(invisible(F))
	}
	remove(name, where = where, meta = 1)
	.classNames(Class, where, F)
	.Call("s_unset_class", Class)
	invisible(T)
}
unsetClass <- function(Class) invisible(.Call("s_unset_class", Class))
getClasses <- function() .Call("s_get_classes_def")
validObject <- function(object, test = F)
{
	value <- .Call("S_c_validObject", object, test)
	if(test) value else invisible(object)
}
