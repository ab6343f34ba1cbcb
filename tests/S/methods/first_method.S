# A generic defined and given its first method (its method table grows from
# empty).
setGeneric("h1", function(x) standardGeneric("h1"))
setMethod("h1", "numeric", function(x) "num")
h1(1)
h1("a")
