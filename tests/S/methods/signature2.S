# Methods for two signature arguments.  The candidates of the first argument
# vary slowest, so ("character", "ANY") wins over ("ANY", "character").
setGeneric("combine", function(x, y, ...) standardGeneric("combine"))
setMethod("combine", c("character", "character"), function(x, y, ...) "both text")
setMethod("combine", c("character", "ANY"), function(x, y, ...) "text first")
setMethod("combine", c("ANY", "character"), function(x, y, ...) "text second")
setMethod("combine", signature(y = "numeric"), function(x, y, ...) "number second")
combine("a", "b")
combine("a", 2.5)
combine(T, "b")
combine(T, 2.5)
combine(list(), F)
# A missing argument has the class "missing".
setMethod("combine", c("logical", "missing"), function(x, y, ...) "alone")
combine(T)
combine(F, "b")
# Cached inherited selections do not hide a method defined later.
setMethod("combine", c("logical", "character"), function(x, y, ...) "logical, text")
combine(F, "b")
# The selection from explicit classes.
selectMethod("combine", c("character", "complex"))
hasMethod("combine", c("complex", "complex"))
hasMethod("combine", "character")
setMethod("combine", c("a", "b", "c"), function(x, y, ...) 0)
setMethod("combine", signature(z = "numeric"), function(x, y, ...) 0)
