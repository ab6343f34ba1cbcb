# A plain function assigned over the name of a generic is warned about (the
# generic's methods go on being chosen in later sessions), whether or not
# the generic was called before; other names are not.
setGeneric("egFoo", function(x) standardGeneric("egFoo")); setMethod("egFoo", "numeric", function(x) "num"); egFoo(1.5)
egFoo <- function(x) 1
setGeneric("egBar", function(x) standardGeneric("egBar"))
egBar <- function(x) 2
egBaz <- function(x) 3
