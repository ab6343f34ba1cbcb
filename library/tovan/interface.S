# Calling compiled code: .C and .Fortran over S_interface (operation index:
# the interface kind, 2 for C and 1 for Fortran, with the routine name and
# the four controls after the routine's arguments), opening and closing
# shared libraries and looking routines up over S_dynload (0 open, 1 close,
# 2 addresses), and the linker symbols of routine names.  .Call is part of
# the language itself.

.C <- function(NAME, ..., NAOK = F, specialsok = F, COPY = NULL, CLASSES = NULL)
	.Internal(.C(NAME, ..., NAOK, specialsok, COPY, CLASSES), "S_interface", T, 2)
.Fortran <- function(NAME, ..., NAOK = F, specialsok = F, COPY = NULL, CLASSES = NULL)
	.Internal(.Fortran(NAME, ..., NAOK, specialsok, COPY, CLASSES), "S_interface", T, 1)
# .C for a function whose routine's own refusals (a file it cannot open, a
# specification it cannot read, data it cannot fit) are about the function's
# arguments: they name the call of that function instead of the .C call.
.caller.C <- function(NAME, ..., NAOK = F, specialsok = F, COPY = NULL, CLASSES = NULL)
{
	frame.attr("name.caller") <- T
	.Internal(.C(NAME, ..., NAOK, specialsok, COPY, CLASSES), "S_interface", T, 2)
}

dyn.load <- function(names, initializer)
	if(missing(initializer)) .Internal(dyn.load(names), "S_dynload", T, 0) else
	.Internal(dyn.load(names, initializer), "S_dynload", T, 0)
dyn.unload <- function(names) .Internal(dyn.unload(names), "S_dynload", T, 1)
is.loaded <- function(symbol, where)
	if(missing(where)) .Internal(is.loaded(symbol), "S_dynload", T, 2) != 0 else
	.Internal(is.loaded(symbol, where), "S_dynload", T, 2) != 0
symbol.C <- function(name) {
	name <- as.character(name)
	.C("S_c_symbols", name, rep.int("", length(name)), length(name))[[2]]
}
symbol.For <- function(name) {
	name <- as.character(name)
	.C("S_ftn_symbols", name, rep.int("", length(name)), length(name))[[2]]
}

# Declarations of a routine's interface: the class each argument's data must
# have, whether it is copied before the call and whether missing values may
# be passed.  .C, .Call and .Fortran read the declaration stored under "ic#"
# (C) or "if#" (Fortran) and the routine's name at the routine's first call.
# The class "interface" is defined with the main chapter, once every
# function its definition uses exists.
setInterface <- function(name, classes, copy = rep(0, length(classes)),
	naok = rep(F, length(classes)), language = "C", where = 1)
{
	kind <- if(any(casefold(language) == c("fortran", "f77", "f"))) "f" else "c"
	obj <- new("interface", classes = as.character(classes), copy = as.integer(copy),
		naok = as.logical(naok), language = language)
	assign(paste("i", kind, "#", name, sep = ""), obj, where = where)
	invisible(obj)
}
