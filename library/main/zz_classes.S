# Class definitions of the library.  This file sorts last in its chapter, so
# that every function the definitions use exists when they run.

# The class of routine interface declarations (see setInterface).
setClass("interface", representation(classes = "character", copy = "integer",
	naok = "logical", language = "character"))

# The basic classes of the vector modes.  They keep objects of their own
# (their prototype is the empty vector of the mode), so they are not
# virtual; the numeric ones extend "numeric", and all of them "vector".
setClass("numeric", contains = "vector", prototype = numeric())
for(cl in c("integer", "single", "double"))
	setClass(cl, contains = "numeric", prototype = vector(if(cl == "double") "numeric" else cl))
for(cl in c("logical", "character", "complex", "raw", "list"))
	setClass(cl, contains = "vector", prototype = vector(cl))
rm(cl)

# The "string" class: character data as offsets into one text buffer, with
# a table of the distinct texts and a levels table (both integer vectors of
# their own classes; the prototype's tables are empty).
setClass("indexLookup", prototype = integer())
setClass("levelsLookup", prototype = integer())
setClass("string", representation(offsets = "integer", text = "raw",
	stringTable = "indexLookup", levelsTable = "levelsLookup"))

# The objects the parse driver returns: the parsed expression, the lines read
# and the error text; a test parse adds its counts, its result and the
# completions text.
setClass("parse", representation(expr = "expression", text = "character",
	message = "character"))
setClass("parseTest", representation(expr.count = "integer",
	chars.parsed = "integer", results = "character",
	completions = "character"), contains = "parse")

# The group generics of the library and their members, as the meta object
# "Groups": the member names, then each member's group at the same index.
assign("Groups", c(
	c("+", "-", "*", "/", "^", "%%", "%/%", "&", "|", "!", "==", "!=", "<",
		"<=", ">=", ">"),
	c("abs", "sign", "sqrt", "ceiling", "floor", "trunc", "round", "signif",
		"cummax", "cummin", "cumprod", "cumsum", "exp", "expm1", "log",
		"log10", "log1p", "cos", "sin", "tan", "acos", "asin", "atan", "cosh",
		"sinh", "tanh", "gamma", "lgamma"),
	c("max", "min", "range", "prod", "sum", "any", "all"),
	rep("Ops", 16), rep("Math", 28), rep("Summary", 7)), where = .metaWhere(1), meta = 1)
