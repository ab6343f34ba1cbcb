# The basic classes: whole-number literals are integers, and the integer,
# single and double classes extend "numeric"; the classes of the vector
# modes extend "vector".  None of them is virtual.
is(3L, "numeric")
is(3, "numeric")
is(3.5, "numeric")
is("a", "numeric")
extends("integer", "numeric")
extends("single", "numeric")
extends("double", "numeric")
extends("character", "numeric")
extends("logical", "vector")
extends("list", "vector")
is(3L, "vector")
isVirtualClass("integer")
isVirtualClass("numeric")
new("integer")
length(new("numeric"))
# A method for "numeric" catches integers and doubles; one for "vector" the
# other modes.
setGeneric("f", function(x) standardGeneric("f"))
setMethod("f", "numeric", function(x) paste("numeric", x))
f(3)
f(3L)
f(3.5)
setMethod("f", "vector", function(x) paste("vector", x))
f("a")
f(TRUE)
f(3L)
# A method for the class itself is nearer than the one for "numeric".
setMethod("f", "integer", function(x) paste("integer", x))
f(3L)
f(3.5)
