# Dispatch to the nearest superclass's method.
setClass("Shape", representation(name = "character"))
setClass("Circle", representation(r = "numeric"), contains = "Shape")
setClass("Ring", representation(inner = "numeric"), contains = "Circle")
setGeneric("describe", function(obj, ...) standardGeneric("describe"))
setMethod("describe", "Shape", function(obj, ...) paste("shape", obj@name))
setMethod("describe", "Circle", function(obj, ...) paste("circle of radius", obj@r))
describe(new("Shape", name = "s"))
describe(new("Circle", name = "c", r = 2.5))
describe(new("Ring", name = "r", r = 3.5, inner = 1.5))
describe(new("Ring", name = "r", r = 3.5, inner = 1.5))
describe(1.5)
# The first argument's candidates vary slowest: ("Circle", "ANY") is
# chosen over ("Shape", "Shape") for a circle and a shape.
setGeneric("meet", function(x, y) standardGeneric("meet"))
setMethod("meet", c("Shape", "Shape"), function(x, y) "shape, shape")
setMethod("meet", c("Circle", "ANY"), function(x, y) "circle, any")
meet(new("Circle"), new("Shape"))
meet(new("Shape"), new("Circle"))
meet(new("Ring"), new("Ring"))
# A class defined after the table was built finds its superclass's method.
setClass("Square", representation(side = "numeric"), contains = "Shape")
describe(new("Square", name = "sq", side = 1.5))
meet(new("Square"), new("Ring"))
# as() to a superclass keeps the superclass's slots.
r <- as(new("Ring", name = "r", r = 3.5, inner = 1.5), "Shape")
class(r)
r@name
# as<- replaces the superclass part and keeps the rest.
x <- new("Circle", name = "a", r = 1.5)
as(x, "Shape") <- new("Shape", name = "b")
x@name
x@r
# Conversion by any means: slots from a list; an error when there is no way.
p <- .Call("s_coerce_any", list(name = "p", r = 0.5), new("Circle"), NULL)
describe(p)
.Call("s_coerce_any", new("Circle"), 1i, NULL)
