# Generics whose formals begin with "...": an unnamed signature element
# would land on the first argument after it (na.rm, recursive), so the
# method would never be chosen for the object it was meant for.
setClass("M", representation(v = "numeric"))
m <- new("M", v = 1:3)
setMethod("sum", "M", function(..., na.rm = F) "sum of M")
setMethod("c", "M", function(..., recursive = F) "c of M")
isGeneric("sum") || isGeneric("c")
# a generic of that shape takes methods for its named arguments
setGeneric("gd", function(..., scale) standardGeneric("gd"))
setMethod("gd", "numeric", function(..., scale) "unnamed")
setMethod("gd", signature(scale = "numeric"), function(..., scale) "scale numeric")
gd(1, scale = 2)
gd(1, scale = "a")
# selectMethod gives a function, as getMethod does
setGeneric("sz", function(x, y) standardGeneric("sz"))
setMethod("sz", "numeric", function(x, y) x * 2)
selectMethod("sz", "integer")
selectMethod("sz", "integer")(4)
getMethod("sz", "numeric")
selectMethod("sz", "character")
# setGeneric again on a generic keeps it and its methods
setGeneric("sz")
sz(5)
# a generic with arguments added at the end keeps the methods and the
# default set before
setGeneric("ex", function(x) x * 100)
setMethod("ex", "character", function(x) "chr")
setGeneric("ex", function(x, y) standardGeneric("ex"))
ex("a")
ex(2)
# formals changed otherwise: the methods that cannot be placed are said
setMethod("sz", "character", function(x, y) "chr")
setGeneric("sz", function(z, ...) standardGeneric("sz"))
sz("a")
