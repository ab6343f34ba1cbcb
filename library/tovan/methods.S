# Generic functions and methods by signature.  The methods of a generic f
# live in a meta database as the object "M#f" of class "methodsGeneric":
# element 1 the signatures (a list: the signature arguments' positions
# among the generic's formals, the table of class names with one row per
# method, unused, the argument names), element 2 the method definitions,
# 6 the default method, 7 the generic's name, 8 the generic function, 9 its
# group.  The object "Generics" of the same meta database lists the names of
# the generics it holds methods for.  The engine builds a generic's method
# table from every "M#" object on the search list when the generic is first
# called, and again after any of them changed.

standardGeneric <- function(f) .Call("S_c_use_method", f)
isGeneric <- function(f) .Call("is_generic", f)
signature <- function(...) c(...)

.methodsName <- function(f) paste("M#", f, sep = "")
# Without meta-data at the working position, definitions go to the session's.
.metaGet <- function(name, where) {
	where <- .metaWhere(where)
	if(is.na(where)) return(NULL)
	if(exists(name, where = where, meta = 1)) get(name, where = where, meta = 1) else NULL
}
# Methods objects are handled as plain lists here and stored with their class.
.plain <- function(m) {
	if(!is.null(m)) class(m) <- "list"
	m
}
.metaFind <- function(name) {
	for(i in seq(along = search())) {
		x <- .metaGet(name, i)
		if(!is.null(x)) return(x)
	}
	NULL
}
.addGeneric <- function(f, where) {
	g <- .metaGet("Generics", where)
	if(is.null(g) || !any(g == f)) assign("Generics", c(g, f), where = .metaWhere(where, T), meta = 1)
	invisible(f)
}
.isStandardDef <- function(def) any(all.names(def[[length(def)]]) == "standardGeneric")
.existingFunction <- function(f) {
	for(i in seq(along = search())) if(exists(f, where = i)) {
		x <- get(f, where = i)
		if(is.function(x)) return(x)
	}
	NULL
}

# A methods object with no methods, for f's generic (or for the function f).
.emptyMethods <- function(f, def) {
	m <- .plain(.Call("s_c_f_to_gen", f, def))
	if(.isStandardDef(def)) {
		m[[8]] <- def
		m[6] <- list(NULL)
	} else if(f == "$") m[[6]] <- .dollarDefault
	if(!is.null(g <- .groupOf(f))) m[[9]] <- g
	m
}

# The default method of "$": the built-in extraction of the component
# named as the call wrote it (x$name in the generic's frame would look for
# the component "name").
.dollarDefault <- function(x, name) {
	.dollarCall <- quote(.Internal(x$name, "S_extract", T, 7))
	.dollarImage <- .dollarCall[[1]]
	.dollarImage[[3]] <- as.character(substitute(name))
	.dollarCall[[1]] <- .dollarImage
	eval(.dollarCall)
}

# The methods object for f in database where: the one there, else one made
# from the generic found elsewhere on the search list or from the function f.
.methodsFor <- function(f, where) {
	m <- .plain(.metaGet(.methodsName(f), where))
	if(!is.null(m)) return(m)
	other <- .plain(.metaFind(.methodsName(f)))
	if(!is.null(other)) {
		m <- .emptyMethods(f, other[[8]])
		m[6] <- list(NULL)
		return(m)
	}
	def <- .existingFunction(f)
	if(is.null(def)) def <- .builtinReplacement(f)
	if(is.null(def)) stop(paste("no existing definition for function \"", f, "\"", sep = ""))
	.emptyMethods(f, def)
}

# The subscript replacements are the evaluator's own, with no S function:
# their generic takes the object, the subscripts and the value, and has no
# default method, so that the built-in replacement runs when no method
# applies.
.builtinReplacement <- function(f) {
	if(!any(f == c("[<-", "[[<-", "$<-"))) return(NULL)
	args <- if(f == "$<-") "x, name, value" else "x, ..., value"
	eval(parse(text = paste("function(", args, ") standardGeneric(\"", f, "\")", sep = ""))[[1]])
}

# A method whose formal arguments are not the generic's is called from a
# method with the generic's formals, which passes its arguments on: the
# method's own formals are then matched to the call's arguments (x[[i, j]]
# gives a method function(x, i, j, ...) its i and j).  An argument the call
# left missing stays missing for the method (it gets its own default).
.formalNames <- function(def) {
	n <- names(def)
	if(length(def) < 2) character(0) else n[-length(def)]
}
.localMethod <- function(definition, generic) {
	gn <- .formalNames(generic)
	dn <- .formalNames(definition)
	if(length(gn) == length(dn) && all(gn == dn)) return(definition)
	pass <- character(0)
	for(a in gn) {
		if(a == "...") pass <- c(pass, "...")
		else if(any(dn == a) || any(dn == "...")) pass <- c(pass, a)
	}
	# the object is always given; each other named argument is passed only
	# when the call gave it (up to 4 of them; beyond, all are passed on)
	tested <- pass[-1][pass[-1] != "..."]
	if(length(tested) > 4) tested <- character(0)
	.localCall(definition, generic, pass, tested)
}
.localText <- function(pass, tested, k) {
	if(k > length(tested)) {
		args <- character(0)
		for(a in pass) args <- c(args, if(a == "..." || a == pass[1]) a else paste(a, "=", a))
		return(paste(".local(", paste(args, collapse = ", "), ")", sep = ""))
	}
	a <- tested[k]
	paste("if(missing(", a, ")) ", .localText(pass[pass != a], tested, k + 1),
		" else ", .localText(pass, tested, k + 1), sep = "")
}
.localCall <- function(definition, generic, pass, tested) {
	wrapper <- generic
	wrapper[[length(wrapper)]] <- parse(text = paste("{\n.local <- ",
		paste(deparse(definition), collapse = "\n"), "\n",
		.localText(pass, tested, 1), "\n}", sep = ""))[[1]]
	wrapper
}

# The ordinary function f of database where is now the generic's default
# method: it leaves the database, where it would hide the generic.
.storeMethods <- function(f, m, where) {
	class(m) <- "methodsGeneric"
	assign(.methodsName(f), m, where = .metaWhere(where, T), meta = 1)
	.addGeneric(f, where)
	if(exists(f, where = where) && is.function(get(f, where = where)))
		remove(f, where = where)
	invisible(f)
}

setGeneric <- function(name, def, where = 1) {
	old <- .plain(.metaGet(.methodsName(name), where))
	existing <- .existingFunction(name)
	if(missing(def)) {
		if(is.null(existing)) {
			# already a generic: its function is the skeleton
			other <- if(is.null(old)) .plain(.metaFind(.methodsName(name))) else old
			if(is.null(other) || !is.function(other[[8]]))
				stop(paste("must supply a function skeleton for \"", name,
					"\", explicitly or via an existing function", sep = ""))
			if(!is.null(old)) return(invisible(name))
			# set in another database: its default, else its skeleton
			if(is.function(other[[6]])) def <- other[[6]] else {
				def <- other[[8]]
				def[[length(def)]] <- parse(text = paste("standardGeneric(\"", name, "\")", sep = ""))[[1]]
			}
		}
		else def <- existing
	}
	m <- .emptyMethods(name, def)
	if(.isStandardDef(def) && !is.null(existing) && !.isStandardDef(existing))
		m[[6]] <- existing
	if(!is.null(old)) {
		kept <- .keepMethods(name, old, m)
		m <- kept[[1]]
		if(kept[[2]] != "") warning(kept[[2]])
	}
	.storeMethods(name, m, where)
	invisible(name)
}

# The methods defined before for a generic now set again (old) go into its
# new methods object m: as they are when it has as many signature
# arguments, each row extended by "ANY" when the new generic's formal
# arguments only add to the end of the old ones (a method, run with the
# generic's formals, then finds its arguments where it found them);
# otherwise they cannot be placed (the second value says so).  The old
# default method stays unless the new definition gives one.
.keepMethods <- function(name, old, m) {
	on <- old[[1]][[4]]
	nn <- m[[1]][[4]]
	ko <- length(on)
	kn <- length(nn)
	nm <- length(old[[2]])
	of <- if(is.function(old[[8]])) .formalNames(old[[8]]) else on
	nf <- if(is.function(m[[8]])) .formalNames(m[[8]]) else nn
	added <- ko < kn && length(of) <= length(nf) && all(of == nf[seq(length = length(of))])
	if(ko == kn || added) {
		tab <- old[[1]][[2]]
		if(kn > ko && nm > 0) {
			rows <- character(0)
			for(r in 1:nm) rows <- c(rows, tab[(r - 1) * ko + seq(length = ko)], rep("ANY", kn - ko))
			tab <- rows
		}
		m[[1]][[2]] <- tab
		m[[2]] <- old[[2]]
		dropped <- ""
	} else dropped <- if(nm == 0) "" else paste("the ", nm, " method(s) defined before for \"", name,
			"\" were dropped: they were for the arguments (", paste(on, collapse = ", "),
			"), the generic now has (", paste(nn, collapse = ", "), ")", sep = "")
	if(is.null(m[[6]]) && !is.null(old[[6]])) m[6] <- list(old[[6]])
	list(m, dropped)
}

# The signature as one row of class names for the generic's arguments
# (argn, at the positions pos among its formals): named elements go to
# their arguments, unnamed ones to the next formal of the generic.  No
# method can be chosen by "...", so an unnamed element that falls on it is
# refused (for c(..., recursive) it would otherwise go to "recursive").
.sigRow <- function(signature, argn, f, pos = seq(along = argn)) {
	k <- length(argn)
	n <- length(signature)
	if(n > k) stop(paste("more elements in the method signature (", n,
		") than in the generic signature (", k, ") for function \"", f, "\"", sep = ""))
	if(length(pos) != k) pos <- seq(along = argn)
	# as texts: a user's method for "[" on numbers must not reach in here
	pos <- as.character(pos)
	nms <- names(signature)
	if(is.null(nms)) nms <- rep("", n)
	p <- integer(0)
	free <- 1
	if(n > 0) for(i in 1:n) {
		if(nms[i] == "") {
			j <- match(as.character(free), pos)
			if(is.na(j)) stop(paste("element ", i, " of the method signature falls on the \"...\" of \"",
				f, "\", which no method can be chosen by; name the arguments in the signature (\"",
				paste(argn, collapse = "\", \""), "\")", sep = ""))
		} else {
			j <- match(nms[i], argn)
			if(is.na(j)) stop(paste("the method signature names \"", nms[i],
				"\", not an argument of \"", f, "\"", sep = ""))
		}
		p <- c(p, j)
		free <- as.numeric(pos[j]) + 1
	}
	row <- character(0)
	if(k > 0) for(j in 1:k) {
		w <- match(j, p)
		row <- c(row, if(is.na(w)) "ANY" else as.character(signature[w]))
	}
	row
}

# The row of the signatures table equal to row, or 0.
.sigMatch <- function(tab, row) {
	k <- length(row)
	if(k == 0) return(0)
	n <- length(tab) %/% k
	if(n > 0) for(r in 1:n) if(all(tab[(r - 1) * k + 1:k] == row)) return(r)
	0
}

setMethod <- function(f, signature = character(), definition, where = 1) {
	if(!is.function(definition))
		stop(paste("the method for \"", f, "\" must be a function", sep = ""))
	m <- .methodsFor(f, where)
	if(is.function(m[[8]])) definition <- .localMethod(definition, m[[8]])
	argn <- m[[1]][[4]]
	row <- .sigRow(signature, argn, f, m[[1]][[1]])
	if(all(row == "ANY")) m[[6]] <- definition else {
		tab <- m[[1]][[2]]
		r <- .sigMatch(tab, row)
		if(r > 0) m[[2]][[r]] <- definition else {
			m[[1]][[2]] <- c(tab, row)
			defs <- m[[2]]
			defs[[length(defs) + 1]] <- definition
			m[[2]] <- defs
		}
	}
	.storeMethods(f, m, where)
	if(!is.null(.groupMembers()[[f]])) .groupGenerics(f, where)
	invisible(f)
}

# The method defined for exactly this signature, from the first database
# on the search list that has one.
.exactMethod <- function(f, signature) {
	for(i in seq(along = search())) {
		m <- .plain(.metaGet(.methodsName(f), i))
		if(is.null(m)) next
		row <- .sigRow(signature, m[[1]][[4]], f, m[[1]][[1]])
		if(all(row == "ANY")) {
			if(!is.null(m[[6]])) return(m[[6]])
			next
		}
		r <- .sigMatch(m[[1]][[2]], row)
		if(r > 0) return(m[[2]][[r]])
	}
	NULL
}

getMethod <- function(f, signature = character()) {
	if(!isGeneric(f)) stop(paste("no generic function found for \"", f, "\"", sep = ""))
	d <- .exactMethod(f, signature)
	if(is.null(d)) stop(paste("no method for \"", f, "\" matches the signature \"",
		paste(signature, collapse = "\", \""), "\"", sep = ""))
	d
}
existsMethod <- function(f, signature = character())
	isGeneric(f) && !is.null(.exactMethod(f, signature))
# The method dispatch would choose, as a function: the table keeps a
# method's body, which runs with the generic's formal arguments.
selectMethod <- function(f, signature = character()) {
	d <- .Call("S_c_select_method", f, as.character(signature), T)
	if(is.null(d) || is.function(d)) return(d)
	m <- .plain(.metaFind(.methodsName(f)))
	if(is.null(m) || !is.function(m[[8]])) return(d)
	def <- m[[8]]
	def[[length(def)]] <- d
	def
}
hasMethod <- function(f, signature = character())
	.Call("S_c_select_method", f, as.character(signature), F)

removeMethod <- function(f, signature = character(), where = 1) {
	m <- .plain(.metaGet(.methodsName(f), where))
	if(is.null(m)) return(F)
	row <- .sigRow(signature, m[[1]][[4]], f, m[[1]][[1]])
	if(all(row == "ANY")) {
		if(is.null(m[[6]])) return(F)
		m[6] <- list(NULL)
	} else {
		tab <- m[[1]][[2]]
		r <- .sigMatch(tab, row)
		if(r == 0) return(F)
		k <- length(row)
		m[[1]][[2]] <- tab[-((r - 1) * k + 1:k)]
		m[[2]] <- m[[2]][-r]
	}
	.storeMethods(f, m, where)
	T
}

removeGeneric <- function(f, where = 1) {
	if(is.null(.metaGet(.methodsName(f), where))) return(F)
	remove(.methodsName(f), where = .metaWhere(where, T), meta = 1)
	g <- .metaGet("Generics", where)
	if(!is.null(g)) assign("Generics", g[g != f], where = .metaWhere(where, T), meta = 1)
	T
}

# Conversion to a class: as(), its replacement form, and coerce methods.
# A coerce method is a method of the generic coerce for the signature
# (from, to), called with the object and an object of the target class; a
# definition of one argument is given that argument's name for the object.
coerce <- function(object, to) standardGeneric("coerce")
as <- function(object, Class) .Call("doAsObject", object, Class, T)
setAs <- function(from, to, def, where = 1) {
	if(!is.function(def)) stop("the coerce method must be a function of one argument")
	a <- .Internal(all.names(def), "s_c_names", T, 3)
	if(length(def) < 2) stop("the coerce method must be a function of one argument")
	if(a[1] != "object") {
		body <- paste(deparse(def[[length(def)]]), collapse = "\n")
		def <- eval(parse(text = paste("function(object, to) {\n", a[1], " <- object\n",
			body, "\n}", sep = ""))[[1]])
	}
	setMethod("coerce", c(from, to), def, where)
	invisible(to)
}
"as<-" <- function(object, Class, value) .Call("do_as_gets", object, Class, T, value)

# Group generics.  A method for a group applies to each of its members (a
# member may itself be a group) for which no method of its own applies; in
# it ".Generic" names the member called.  The members of each group:
.groupMembers <- function() list(
	Ops = c("Arith", "Compare", "Logic"),
	Arith = c("+", "-", "*", "/", "^", "%%", "%/%"),
	Compare = c("==", "!=", "<", ">", "<=", ">="),
	Logic = c("&", "|"),
	Math = c("abs", "sign", "sqrt", "floor", "ceiling", "trunc", "exp", "expm1", "log10",
		"log2", "log1p", "cos", "sin", "tan", "acos", "asin", "cosh", "sinh", "tanh",
		"acosh", "asinh", "atanh", "gamma", "lgamma", "cumsum", "cumprod", "cummax", "cummin"))
Ops <- function(e1, e2) standardGeneric("Ops")
Arith <- function(e1, e2) standardGeneric("Arith")
Compare <- function(e1, e2) standardGeneric("Compare")
Logic <- function(e1, e2) standardGeneric("Logic")
Math <- function(x) standardGeneric("Math")

# The engine runs this at the start of each session: the session's meta
# data get ".GroupsList", one element of member names per group.  (The
# library's "Groups" meta object gives each function its outermost group,
# as old-style methods know them.)
setGroupsList <- function() {
	g <- .groupMembers()
	assign(".GroupsList", g, where = 0, meta = 1)
	invisible(g)
}

# The group that f is a member of, or NULL: for a methods object made for
# f, so that dispatch goes from a member to its group and on to the group's
# own group.
.groupOf <- function(f) {
	g <- .groupMembers()
	for(n in names(g)) if(any(g[[n]] == f)) return(n)
	NULL
}

# The default methods of "+" and "-" as generics: their methods run in a
# frame, where an operand left out (-x) is a missing argument.
.unaryPlus <- function(e1, e2)
	if(missing(e2)) .Internal(+ e1, "S_do_op", T, 5) else .Internal(e1 + e2, "S_do_op", T, 5)
.unaryMinus <- function(e1, e2)
	if(missing(e2)) .Internal(- e1, "S_do_op", T, 6) else .Internal(e1 - e2, "S_do_op", T, 6)

# The members of group f that are no generics yet become generics (their
# function the default method) in database where, so that their calls
# reach the group's methods; so do the members of member groups.
.groupGenerics <- function(f, where) {
	members <- .groupMembers()[[f]]
	for(m in members) {
		if(is.null(.metaFind(.methodsName(m)))) {
			if(m == "+") setGeneric(m, .unaryPlus, where)
			else if(m == "-") setGeneric(m, .unaryMinus, where)
			else setGeneric(m, where = where)
		}
		if(!is.null(.groupMembers()[[m]])) .groupGenerics(m, where)
	}
	invisible(members)
}
